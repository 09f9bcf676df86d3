#!/usr/bin/env bash
# Installs what the project needs, builds everything and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./tools/check_format.sh
./tools/check_layers.sh >/dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_BUILD_TESTS=ON -DTAVRIN_WINDOW_TESTS=ON \
  -DTAVRIN_WERROR=ON >/dev/null
cmake --build build
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure --timeout 600 -j2)

# The logic tests and the fuzz corpus again under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_GUI=OFF -DTAVRIN_SANITIZERS=ON \
  -DTAVRIN_BUILD_TESTS=ON -DTAVRIN_WERROR=ON >/dev/null
cmake --build build-asan
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure --timeout 600 -j2)
