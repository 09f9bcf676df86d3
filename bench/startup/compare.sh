#!/usr/bin/env bash
# Start-up of tavrin against a bare Qt window of the same size (bare_window.cpp), alternating under one Xvfb,
# in four cases: a later start (the program folder already holds its files) and a first start (an empty
# program folder each run), each under a session bus (dbus-run-session) and with no session bus at all.
#
# What the clocks include: both are taken from outside the program by startup_watch, from its fork() to
#  - mapped: the X server's MapNotify of the 805 x 521 top-level window;
#  - first paint: the line "first-paint" on standard output, printed (with TAVRIN_STARTUP_MARK set) once the
#    first frame has been drawn and handed to the display.
# So they hold exec, loading and binding the shared libraries, Qt's start (platform plugin, fonts, the
# session bus where there is one or the attempt to find one where there is none), everything the program
# does before it shows its window, the paint, and a pipe read. A first start also holds creating the program
# folder's files, as far as the program does that before the clocks stop. Peak RSS is the child's ru_maxrss;
# tavrin runs on for SETTLE_MS after its first paint (its idle work: pictures read, the update check started,
# the first start's files written) and is then ended, so its peak holds that too; the bare window quits at
# its first paint. Not included: building the programs, starting Xvfb or the bus, copying the program.
#
# Each case: one start of each program first, not counted (page cache and font cache warm), then RUNS pairs,
# bare window then tavrin. A first start's tavrin runs from a new folder holding only a link to the binary.
# Usage: bench/startup/compare.sh [TAVRIN_BINARY] (default build/src/app/tavrin)
#        RUNS=15 SETTLE_MS=1500 CASES="later-bus later-nobus first-bus first-nobus"
set -euo pipefail

if [ "${1:-}" = --case ]; then
  # One case, called by the script itself (under dbus-run-session for a bus case). The rest of the state
  # comes through the environment set below.
  name=$2 start=$3
  measure() {  # program, settle ms -> "mapped_ms paint_ms maxrss_kib"
    "$work/startup_watch" 805 521 "$2" "$1" 2>/dev/null
  }
  program_for_run() {  # run number -> the tavrin binary for that run
    if [ "$start" = later ]; then
      echo "$work/app/tavrin"
    else
      local dir="$work/first/$name-$1"
      mkdir -p "$dir"
      ln "$work/app/tavrin" "$dir/tavrin" 2>/dev/null || cp "$work/app/tavrin" "$dir/tavrin"
      echo "$dir/tavrin"
    fi
  }
  measure "$work/bare_window" 0 >/dev/null || true
  measure "$(program_for_run warm)" "$settle" >/dev/null || true
  : >"$work/$name.bare"
  : >"$work/$name.tavrin"
  printf '%s\n%-4s %22s   %22s\n' "$name" run "bare: mapped paint KiB" "tavrin: mapped paint KiB"
  for i in $(seq "$runs"); do
    b=$(measure "$work/bare_window" 0) || { echo "compare.sh: $name: bare window run $i failed: $b" >&2; exit 1; }
    program=$(program_for_run "$i")
    t=$(measure "$program" "$settle") || { echo "compare.sh: $name: tavrin run $i failed: $t" >&2; exit 1; }
    if [ "$start" = first ]; then rm -rf "$(dirname "$program")"; fi
    echo "$b" >>"$work/$name.bare"
    echo "$t" >>"$work/$name.tavrin"
    printf '%-4s %22s   %22s\n' "$i" "$b" "$t"
  done
  exit 0
fi

cd "$(dirname "$0")/../.."
tavrin=$(realpath "${1:-build/src/app/tavrin}")
[ -x "$tavrin" ] || { echo "compare.sh: no program at $tavrin (build the tavrin target first)" >&2; exit 2; }
export runs=${RUNS:-15} settle=${SETTLE_MS:-1500}
cases=${CASES:-later-bus later-nobus first-bus first-nobus}
command -v dbus-run-session >/dev/null || { echo "compare.sh: dbus-run-session is needed (package dbus)" >&2; exit 2; }

work=$(mktemp -d)
export work
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The reference window and the watcher are built here, optimised like a release.
c++ -std=c++20 -O2 -fPIC -o "$work/bare_window" bench/startup/bare_window.cpp $(pkg-config --cflags --libs Qt6Widgets)
cc -O2 -o "$work/startup_watch" bench/startup/startup_watch.c $(pkg-config --cflags --libs xcb)
# tavrin runs from a folder of its own: its first run there is a first start, later ones later starts.
mkdir -p "$work/app" "$work/first" "$work/runtime"
chmod 700 "$work/runtime"
cp "$tavrin" "$work/app/tavrin"

display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -noreset -nolisten tcp -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

export DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" TAVRIN_STARTUP_MARK=1
self=$(realpath "$0")
for c in $cases; do
  start=${c%%-*}
  case $c in
    *-bus) dbus-run-session -- bash "$self" --case "$c" "$start" ;;
    *-nobus) env -u DBUS_SESSION_BUS_ADDRESS bash "$self" --case "$c" "$start" ;;
    *) echo "compare.sh: unknown case $c" >&2; exit 2 ;;
  esac
  echo
done

python3 - "$work" $cases <<'PY'
import statistics, sys
work, cases = sys.argv[1], sys.argv[2:]
def load(path):
    rows = [list(map(float, l.split())) for l in open(path) if l.strip()]
    return [[r[i] for r in rows] for i in range(3)]
names = ["mapped ms", "first paint ms", "peak RSS MiB"]
scale = [1, 1, 1 / 1024]
ratios = {}
for case in cases:
    bare, tavrin = load(f"{work}/{case}.bare"), load(f"{work}/{case}.tavrin")
    print(f"{case} ({len(bare[0])} runs each)")
    print(f"  {'':8}{'':16}{'min':>9}{'median':>9}{'max':>9}")
    for label, cols in (("bare", bare), ("tavrin", tavrin)):
        for name, col, s in zip(names, cols, scale):
            v = [x * s for x in col]
            print(f"  {label:8}{name:16}{min(v):9.1f}{statistics.median(v):9.1f}{max(v):9.1f}")
    ratios[case] = [statistics.median(t) / statistics.median(b) for b, t in zip(bare, tavrin)]
    print()
print("tavrin / bare by median")
print(f"  {'':14}" + "".join(f"{c:>14}" for c in cases))
for i, name in enumerate(["mapped", "first paint", "peak RSS"]):
    print(f"  {name:14}" + "".join(f"{ratios[c][i]:14.2f}" for c in cases))
PY
