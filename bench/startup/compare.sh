#!/usr/bin/env bash
# Start-up of tavrin against a bare Qt window of the same size, alternating under one Xvfb.
# Clocks, both seen from outside the program: start to the main window's MapNotify, and start to the
# "first-paint" line the program prints when TAVRIN_STARTUP_MARK is set. Also peak RSS; tavrin gets
# SETTLE_MS after its first paint to do its idle work before it is ended.
# Usage: bench/startup/compare.sh [TAVRIN_BINARY] (default build/src/app/tavrin); RUNS=15 SETTLE_MS=1500
set -euo pipefail
cd "$(dirname "$0")/../.."
tavrin=$(realpath "${1:-build/src/app/tavrin}")
runs=${RUNS:-15}
settle=${SETTLE_MS:-1500}
[ -x "$tavrin" ] || { echo "compare.sh: no program at $tavrin (build the tavrin target first)" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The reference window and the watcher are built here, optimised like a release.
c++ -std=c++20 -O2 -fPIC -o "$work/bare_window" bench/startup/bare_window.cpp $(pkg-config --cflags --libs Qt6Widgets)
cc -O2 -o "$work/startup_watch" bench/startup/startup_watch.c $(pkg-config --cflags --libs xcb)
# tavrin runs from a folder of its own, so its settings files start out as on a first run.
mkdir -p "$work/app" "$work/runtime"
chmod 700 "$work/runtime"
cp "$tavrin" "$work/app/tavrin"

display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -noreset -nolisten tcp -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

export DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" TAVRIN_STARTUP_MARK=1
measure() {  # program, settle ms -> "mapped_ms paint_ms maxrss_kib"
  "$work/startup_watch" 805 521 "$2" "$1" 2>/dev/null
}

# One start of each first, not counted: page cache and font cache warm for both.
measure "$work/bare_window" 0 >/dev/null || true
measure "$work/app/tavrin" "$settle" >/dev/null || true

: >"$work/bare.txt"
: >"$work/tavrin.txt"
printf '%-4s %22s   %22s\n' run "bare: mapped paint KiB" "tavrin: mapped paint KiB"
for i in $(seq "$runs"); do
  b=$(measure "$work/bare_window" 0) || { echo "compare.sh: bare window run $i failed: $b" >&2; exit 1; }
  t=$(measure "$work/app/tavrin" "$settle") || { echo "compare.sh: tavrin run $i failed: $t" >&2; exit 1; }
  echo "$b" >>"$work/bare.txt"
  echo "$t" >>"$work/tavrin.txt"
  printf '%-4s %22s   %22s\n' "$i" "$b" "$t"
done

python3 - "$work/bare.txt" "$work/tavrin.txt" <<'PY'
import statistics, sys
def load(path):
    rows = [list(map(float, l.split())) for l in open(path) if l.strip()]
    return [[r[i] for r in rows] for i in range(3)]
bare, tavrin = load(sys.argv[1]), load(sys.argv[2])
names = ["mapped ms", "first paint ms", "peak RSS MiB"]
scale = [1, 1, 1 / 1024]
print()
print(f"{'':8}{'':16}{'min':>9}{'median':>9}{'max':>9}")
for label, cols in (("bare", bare), ("tavrin", tavrin)):
    for name, col, s in zip(names, cols, scale):
        v = [x * s for x in col]
        print(f"{label:8}{name:16}{min(v):9.1f}{statistics.median(v):9.1f}{max(v):9.1f}")
print()
for name, b, t in zip(["mapped", "first paint", "peak RSS"], bare, tavrin):
    print(f"ratio {name:12} tavrin/bare = {statistics.median(t) / statistics.median(b):.2f}")
PY
