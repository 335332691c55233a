#!/usr/bin/env bash
# Renders the committed PNG icons from dist/icons/hlasatel.svg; run after changing the drawing.
# Needs rsvg-convert (package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../dist/icons"
for size in 16 24 32 48 64 128 256; do
  mkdir -p "$size"
  rsvg-convert -w "$size" -h "$size" hlasatel.svg -o "$size/hlasatel.png"
done
