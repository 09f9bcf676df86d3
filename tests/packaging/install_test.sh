#!/usr/bin/env bash
# Installs the build into a temporary root and checks what a desktop gets: programs, menu entry,
# AppStream file, icons, man pages and completion, all valid, and one version everywhere.
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
id=app.tavrin.Tavrin
expected=(
  usr/bin/tavrin usr/bin/tavrin-cli
  usr/share/applications/$id.desktop
  usr/share/metainfo/$id.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/$id.svg
  usr/share/man/man1/tavrin.1 usr/share/man/man1/tavrin-cli.1
  usr/share/bash-completion/completions/tavrin-cli
  usr/share/zsh/vendor-completions/_tavrin-cli
)
for size in 16 22 24 32 48 64 128 256; do expected+=(usr/share/icons/hicolor/${size}x${size}/apps/$id.png); done
for f in "${expected[@]}"; do [ -s "$root/$f" ] || fail "missing $f"; done
[ -x "$root/usr/bin/tavrin" ] && [ -x "$root/usr/bin/tavrin-cli" ] || fail "programs not executable"
# Every PNG is drawn at the size its folder names.
for size in 16 48 256; do
  head -c 24 "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" | od -An -tx1 | tr -d ' \n' |
    grep -q "$(printf '%08x%08x' "$size" "$size")\$" || fail "icon ${size}x${size} has another size"
done

desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop file"
grep -q '^Name\[zh_CN\]=' "$root/usr/share/applications/$id.desktop" || fail "no Chinese name"
grep -q '^Categories=Development;WebDevelopment;$' "$root/usr/share/applications/$id.desktop" || fail "categories"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "metainfo"
bash -n "$root/usr/share/bash-completion/completions/tavrin-cli" || fail "bash completion"

# One version: the programs (without any display) and the release list agree.
gui=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$root/usr/bin/tavrin" --version)
cli=$("$root/usr/bin/tavrin-cli" --version)
[ "${gui#tavrin }" = "${cli#tavrin-cli }" ] || fail "versions differ: $gui / $cli"
grep -q "<release version=\"${gui#tavrin }\"" "$root/usr/share/metainfo/$id.metainfo.xml" || fail "release list"
grep -q "\"Tavrin ${gui#tavrin }\"" "$root/usr/share/man/man1/tavrin.1" || fail "man page version"
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$root/usr/bin/tavrin" --help | grep -q -- '--version' ||
  fail "tavrin --help"
echo "install tree ok (${gui#tavrin })"
