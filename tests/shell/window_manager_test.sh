#!/usr/bin/env bash
# The window on a real X server with a real window manager (openbox), without and with a compositor:
# its icon, one task-list entry, no shadow window without a compositor, and minimize / restore from the
# window manager's side and from its own button, three times over.
# usage: window_manager_test.sh BUILD_DIR
set -euo pipefail
build=$(readlink -f "$1")
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A free display, chosen by the server itself.
exec 3<> "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/displayfd" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$tmp/displayfd")
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

mkdir -p "$tmp/prog" "$tmp/home"
cp "$build/src/app/tavrin" "$tmp/prog/"

state() { xprop -id "$1" WM_STATE | sed -n 's/.*window state: //p'; }
mapped() { xwininfo -id "$1" | grep -q 'IsViewable'; }
waitFor() {  # waitFor WINDOW STATE
  for _ in $(seq 150); do [ "$(state "$1")" = "$2" ] && return 0; sleep 0.1; done
  return 1
}
clients() { xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*' || true; }

round() {  # round NAME
  env -u QT_QPA_PLATFORM HOME="$tmp/home" "$tmp/prog/tavrin" >/dev/null 2>&1 &
  local app=$!
  pids+=($app)
  # The main window: the program's managed window that is not kept out of task lists. Polled, since
  # on a busy machine the window manager may take a while to take it on.
  local w="" c
  for _ in $(seq 200); do
    for c in $(clients); do
      [ "$(xprop -id "$c" _NET_WM_PID 2>/dev/null | grep -o '[0-9]*$')" = "$app" ] || continue
      xprop -id "$c" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR && continue
      w=$c
    done
    [ -n "$w" ] && break
    sleep 0.1
  done
  [ -n "$w" ] || fail "$1: no window managed"
  waitFor "$w" Normal || fail "$1: window not shown"
  # Polled into a file: a reader that stops early would break xprop's pipe and fail the pipeline.
  local icon=0
  for _ in $(seq 100); do
    xprop -id "$w" _NET_WM_ICON >"$tmp/icon" 2>/dev/null || true
    grep -q 'Icon (' "$tmp/icon" && { icon=1; break; }
    sleep 0.1
  done
  [ "$icon" -eq 1 ] || fail "$1: no window icon"

  local listed=0 all=0 c
  for c in $(clients); do
    all=$((all + 1))
    xprop -id "$c" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || listed=$((listed + 1))
  done
  [ "$listed" -eq 1 ] || fail "$1: $listed task-list entries"
  echo "$1: $all managed windows"
  if [ "$1" = plain ]; then [ "$all" -eq 1 ] || fail "plain: a shadow window without a compositor"; fi
  if [ "$1" = composited ]; then [ "$all" -eq 2 ] || fail "composited: no shadow window"; fi

  for i in 1 2 3; do
    xdotool windowminimize "$w"
    waitFor "$w" Iconic || fail "$1: not minimized ($i)"
    xdotool windowactivate "$w" 2>/dev/null || true
    waitFor "$w" Normal || fail "$1: not restored by the window manager ($i)"
    sleep 0.3
    [ "$(state "$w")" = Normal ] && mapped "$w" || fail "$1: went back to iconic ($i)"
  done
  # Its own minimize button (最小, 751,0 27x25).
  xdotool mousemove --window "$w" 764 12 click 1
  waitFor "$w" Iconic || fail "$1: own minimize button"
  xdotool windowactivate "$w" 2>/dev/null || true
  waitFor "$w" Normal && sleep 0.3 && [ "$(state "$w")" = Normal ] || fail "$1: restore after own minimize"
  kill "$app"
  wait "$app" 2>/dev/null || true
  for _ in $(seq 50); do [ -z "$(clients)" ] && break; sleep 0.1; done
}

round plain
if [ -x "$build/tests/shell/fake_compositor" ]; then
  "$build/tests/shell/fake_compositor" >"$tmp/compositor" &
  pids+=($!)
  for _ in $(seq 50); do grep -q ready "$tmp/compositor" && break; sleep 0.1; done
  round composited
fi
echo "window manager ok"
