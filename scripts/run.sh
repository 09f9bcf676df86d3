#!/usr/bin/env bash
# Installs what the project needs, builds it and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tavrin tavrin-cli
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found, starting the window under xvfb-run (nothing will be seen on screen)"
  exec xvfb-run -a -s "-screen 0 1280x800x24" ./build/src/app/tavrin
fi
exec ./build/src/app/tavrin
