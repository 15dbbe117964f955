#!/usr/bin/env bash
# Renders the application icon, tandemia.svg, into the PNG sizes of the
# hicolor theme (<size>/tandemia.png). The PNGs are committed; run this again
# only after changing the SVG. Needs: librsvg2-bin, imagemagick.
set -euo pipefail
cd "$(dirname "$0")"
for size in 48 64 128 256; do
  mkdir -p "$size"
  rsvg-convert -w "$size" -h "$size" tandemia.svg |
    convert png:- -define png:exclude-chunks=date,time,tIME -strip "PNG32:$size/tandemia.png"
done
echo "icons rendered in $(pwd)"
