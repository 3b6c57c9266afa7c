#!/usr/bin/env bash
# Draws the navigation map's pictures of the sample disc into OUTDIR (the
# build runs it): navimap.png, a 256 x 256 map of fields, a river and roads
# with a grid every 32 pixels, and nmap_p.png, the 16 x 16 player marker, an
# arrow pointing up. Flat colours, no antialiasing.
set -euo pipefail
out=${1:?usage: draw.sh OUTDIR}
mkdir -p "$out"

grid=()
for i in 32 64 96 128 160 192 224; do
  grid+=(-draw "line $i,0 $i,255" -draw "line 0,$i 255,$i")
done
convert -size 256x256 xc:'#4a7a3a' +antialias \
  -fill '#6a9a4a' -draw 'rectangle 0,0 127,127' -draw 'rectangle 128,128 255,255' \
  -fill '#2c5f9e' -draw 'polygon 0,180 256,150 256,170 0,200' \
  -fill '#c8b070' -draw 'rectangle 120,0 136,255' -draw 'rectangle 0,60 255,70' \
  -stroke '#30502a' "${grid[@]}" -stroke none \
  -fill '#e04030' -draw 'rectangle 124,124 132,132' \
  "$out/navimap.png"
convert -size 16x16 xc:none +antialias -fill '#ffffff' -draw 'polygon 7,0 15,15 7,11 0,15' "$out/nmap_p.png"
