#!/usr/bin/env bash
# Installs every Debian package the project needs. Quick and quiet when all are present:
# the package index is refreshed only when something is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlite3-dev libcurl4-openssl-dev zlib1g-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  mariadb-server libmariadb-dev libsecret-1-dev php-cli
  xvfb xauth fonts-noto-cjk
  desktop-file-utils appstream dpkg-dev file librsvg2-bin
  libxcb1-dev openbox xdotool x11-utils qt6-translations-l10n
  neovim
  python3-pyatspi at-spi2-core dbus dbus-x11 util-linux
)
# Node.js and npm for the VS Code extension's build and tests; from Debian when the machine has none.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi
# scripts/fuzz.sh also needs clang and its libFuzzer runtime.
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -ne 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The VS Code extension's libraries and tools from the npm registry.
"$(dirname "$0")/vscode-deps.sh"
