#!/usr/bin/env bash
# Draws the placeholder menu pictures of the resident pack
# "mapdata/joutyu01.lzs" that process 6 loads into OUTDIR (the build runs it):
# a few of the menu's texture names, small and flat, until the menu pages
# bring their own art.
set -euo pipefail
out=${1:?usage: resident.sh OUTDIR}
mkdir -p "$out"
convert -size 64x32 xc:'#203050' +antialias -fill '#e8c040' -draw 'rectangle 0,0 63,3' "$out/IDtop.png"
convert -size 64x64 xc:none +antialias -fill '#203050' -draw 'rectangle 0,0 63,63' \
  -fill '#e8c040' -draw 'rectangle 0,0 63,3' -draw 'rectangle 0,60 63,63' "$out/waku.png"
convert -size 128x16 xc:'#101010' +antialias -fill '#40c060' -draw 'rectangle 2,2 125,13' "$out/gage.png"
convert -size 16x16 xc:none +antialias -fill '#ffffff' -draw 'polygon 0,0 15,8 0,15' "$out/select.png"
for i in 1 2 3; do
  convert -size 32x32 xc:'#283c78' +antialias -fill '#8cb4ff' -draw "rectangle 4,4 $((8 * i + 4)),27" \
    "$out/taisen0$i.png"
done
