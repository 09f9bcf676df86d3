#!/usr/bin/env bash
# Renders the hicolor PNG sizes from the SVG icon; run after changing the SVG and commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" app.tavrin.Tavrin.svg -o "app.tavrin.Tavrin-$size.png"
done
