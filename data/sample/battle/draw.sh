#!/usr/bin/env bash
# Draws the battle-menu pictures of the sample disc into OUTDIR (the build
# runs it): a frame, a gauge and a cursor, small and flat.
set -euo pipefail
out=${1:?usage: draw.sh OUTDIR}
mkdir -p "$out"
convert -size 64x64 xc:none +antialias -fill '#203050' -draw 'rectangle 0,0 63,63' \
  -fill '#e8c040' -draw 'rectangle 0,0 63,3' -draw 'rectangle 0,60 63,63' "$out/waku.png"
convert -size 128x16 xc:'#101010' +antialias -fill '#40c060' -draw 'rectangle 2,2 125,13' "$out/gage.png"
convert -size 16x16 xc:none +antialias -fill '#ffffff' -draw 'polygon 0,0 15,8 0,15' "$out/select.png"
