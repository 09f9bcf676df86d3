#!/usr/bin/env bash
# Builds the .deb: a release build of the two programs and their desktop files, packed by CPack.
# usage: scripts/package.sh [BUILD_DIR]   (default build-package/); prints the path of the .deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
dir=${1:-build-package}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BUILD_TESTS=OFF -DTAVRIN_WINDOW_TESTS=OFF >/dev/null
cmake --build "$dir" --target tavrin tavrin-cli -j"${JOBS:-2}"
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/tavrin_*.deb
