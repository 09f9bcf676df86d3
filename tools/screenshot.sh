#!/usr/bin/env bash
# Renders the main window on each page, with a dropped skin, the message window and the About card under
# Xvfb to PNG files, for a person to look at.
# usage: tools/screenshot.sh [OUTDIR] [BUILD_DIR]   (BUILD_DIR defaults to build/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
mkdir -p "$out"
exec xvfb-run -a -s "-screen 0 1024x640x24" "./${2:-build}/tools/tavrin-screenshot" "$out"
