#!/usr/bin/env bash
# One data folder for both programs: with a read-only program folder, a tag added by tavrin-cli lands in
# $XDG_DATA_HOME/tavrin (or ~/.local/share/tavrin) and the window lists it; both config.ini files are
# created there with their keys; with a writable program folder everything stays in it.
# usage: data_folder_test.sh BUILD_DIR
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "${1:-}" = --inside ]; then
  prog=$2 home=$3
  run() { env -i PATH="$PATH" HOME="$home" QT_QPA_PLATFORM=offscreen "$@"; }
  touch "$prog/probe" 2>/dev/null && fail "program folder is writable"
  id=$(printf '{dede:arclist row="5"}{/dede:arclist}' | run "$prog/tavrin-cli" tags add 只读测试标签) ||
    fail "tags add"
  data=$home/.local/share/tavrin
  [ -s "$data/dat/tavrin.dat" ] || fail "no tag database in $data"
  grep -q '^IP查询KEY=' "$data/dat/config.ini" || fail "dat/config.ini lacks its keys"
  grep -q '^发布公钥=' "$data/dat/config.ini" || fail "dat/config.ini lacks its keys"
  grep -q '^预览数量=10' "$data/config.ini" || fail "config.ini lacks its keys"
  out=$(run "$prog/data_folder_window_check")
  [ "$(head -1 <<<"$out")" = "$data" ] || fail "window uses $(head -1 <<<"$out"), not $data"
  grep -qx 只读测试标签 <<<"$out" || fail "window does not list the tag: $out"
  # XDG_DATA_HOME moves the folder for both.
  xdg=$home/xdg
  printf x | run env XDG_DATA_HOME="$xdg" "$prog/tavrin-cli" tags add 另一个标签 >/dev/null || fail "tags add (XDG)"
  out=$(run env XDG_DATA_HOME="$xdg" "$prog/data_folder_window_check")
  [ "$(head -1 <<<"$out")" = "$xdg/tavrin" ] && grep -qx 另一个标签 <<<"$out" || fail "XDG_DATA_HOME: $out"
  [ "$(ls "$prog" | wc -l)" -eq 2 ] || fail "something was written into the program folder"
  exit 0
fi

build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prog=$tmp/prog
mkdir -p "$prog" "$tmp/home" "$tmp/rw"
cp "$build/src/app/tavrin-cli" "$build/tests/shell/data_folder_window_check" "$prog/"
cp "$build/src/app/tavrin-cli" "$build/tests/shell/data_folder_window_check" "$tmp/rw/"

# A writable program folder keeps everything (as for a copy unpacked anywhere).
printf x | env -i PATH="$PATH" HOME="$tmp/home" "$tmp/rw/tavrin-cli" tags add 就地标签 >/dev/null || fail "tags add"
[ -s "$tmp/rw/dat/tavrin.dat" ] && [ -s "$tmp/rw/config.ini" ] || fail "writable folder not used"
[ ! -e "$tmp/home/.local/share/tavrin" ] || fail "per-user folder made for a writable program folder"

self=$(readlink -f "$0")
if [ "$(id -u)" -eq 0 ]; then
  # root may write anywhere; a read-only bind mount in a private mount namespace stops even root.
  unshare -m bash -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && exec "$2" --inside "$1" "$3"' \
    _ "$prog" "$self" "$tmp/home" || fail "read-only run"
else
  chmod a-w "$prog"
  "$self" --inside "$prog" "$tmp/home" || { chmod u+w "$prog"; fail "read-only run"; }
  chmod u+w "$prog"
fi
echo "data folders ok"
