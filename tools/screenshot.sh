#!/usr/bin/env bash
# Renders the main window on each page, with a dropped skin, the message window and the About card under
# Xvfb to PNG files, for a person to look at. SCALE (default 1) is the screen scale factor, e.g. 1.5 or 2.
# usage: tools/screenshot.sh [OUTDIR] [BUILD_DIR] [SCALE]   (BUILD_DIR defaults to build/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
scale=${3:-1}
mkdir -p "$out"
size=$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 1024 * s + 0.5, 640 * s + 0.5 }')
exec env QT_SCALE_FACTOR="$scale" xvfb-run -a -s "-screen 0 ${size}x24" "./${2:-build}/tools/tavrin-screenshot" "$out"
