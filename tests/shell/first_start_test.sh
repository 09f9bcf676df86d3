#!/usr/bin/env bash
# A first start writes the settings files after its window is up; nothing is lost if the program ends at
# once. On an empty program folder: the window closed by its close button as soon as it is mapped leaves
# complete files; the process killed as soon as its window is mapped leaves each file complete or not there
# yet, and the next start, closed at once, leaves them complete. "Complete" is byte for byte what a start
# left to run on writes.
# usage: first_start_test.sh BUILD_DIR
set -euo pipefail
build=$(readlink -f "$1")
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
files=(config.ini dat/config.ini)

exec 3<> "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/displayfd" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$tmp/displayfd")
mkdir -p "$tmp/home"

app=
start() {  # start FOLDER: a new folder holding the program, started there; sets app
  mkdir -p "$1"
  [ -e "$1/tavrin" ] || cp "$build/src/app/tavrin" "$1/"
  env -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS HOME="$tmp/home" "$1/tavrin" >/dev/null 2>&1 &
  app=$!
  pids+=($app)
}
window() {  # the mapped main window of $app
  timeout 30 xdotool search --sync --onlyvisible --pid "$app" --name '^Tavrin · DedeCMS' 2>/dev/null | head -1
}
closeAtOnce() {  # clicks the window's close button and waits for the end of the process
  local w
  w=$(window) || true
  [ -n "$w" ] || fail "no window"
  xdotool mousemove --window "$w" 790 12 click 1
  for _ in $(seq 300); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "the program did not end when closed"
  wait "$app" || fail "the program ended with status $?"
}
complete() {  # complete FOLDER [absent-allowed]
  for f in "${files[@]}"; do
    if [ ! -e "$1/$f" ]; then
      [ "${2:-}" = absent-allowed ] && continue
      fail "$1/$f missing"
    fi
    cmp -s "$tmp/reference/$f" "$1/$f" || fail "$1/$f is not complete: $(diff "$tmp/reference/$f" "$1/$f" | head -5)"
  done
}

# The reference: a start left to run a while, then closed.
start "$tmp/reference"
window >/dev/null
sleep 2
closeAtOnce
for f in "${files[@]}"; do [ -s "$tmp/reference/$f" ] || fail "no $f after a start"; done
grep -q '^预览数量=' "$tmp/reference/config.ini" || fail "config.ini lacks its keys"
grep -q '^发布公钥=' "$tmp/reference/dat/config.ini" || fail "dat/config.ini lacks its keys"

for round in 1 2 3; do
  # Closed by the user as soon as the window shows.
  start "$tmp/closed$round"
  closeAtOnce
  complete "$tmp/closed$round"

  # Killed as soon as the window is mapped, then started again and closed at once.
  start "$tmp/killed$round"
  window >/dev/null
  kill -9 "$app"
  wait "$app" 2>/dev/null || true
  complete "$tmp/killed$round" absent-allowed
  start "$tmp/killed$round"
  closeAtOnce
  complete "$tmp/killed$round"
done
echo "first start: files complete in every case"
