#!/usr/bin/env bash
# The home page as a screen reader hears it: the window on a real X server, its names read back through
# the accessibility bus (at-spi) of a private session bus.
# usage: accessibility_test.sh BUILD_DIR
set -euo pipefail
if [ -z "${TAVRIN_A11Y_SESSION:-}" ]; then
  exec env TAVRIN_A11Y_SESSION=1 dbus-run-session -- "$0" "$@"
fi
build=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

exec 3<> "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/displayfd" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$tmp/displayfd")

mkdir -p "$tmp/prog" "$tmp/home"
cp "$build/src/app/tavrin" "$tmp/prog/"
env -u QT_QPA_PLATFORM QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 HOME="$tmp/home" "$tmp/prog/tavrin" >/dev/null 2>&1 &
app=$!
pids+=($app)
/usr/bin/python3 "$here/accessibility_names.py" "$app"
