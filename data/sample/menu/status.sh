#!/usr/bin/env bash
# Draws the character screens' pictures into OUTDIR (the build runs it): the
# five-element wheel "gogyou" (a pentagon with its star, the corners where
# the element page sets its icons) and the cursors "select", "select1" and
# "select2".
set -euo pipefail
out=${1:?usage: status.sh OUTDIR}
mkdir -p "$out"

# Corners at the icon points of positions 0..4, offset by the icons' half size.
convert -size 144x136 xc:none +antialias -fill '#18203880' -stroke '#8cb4ff' -strokewidth 2 \
  -draw 'polygon 68,8 120,42 106,107 28,107 16,42' \
  -fill none -stroke '#f8d870' -strokewidth 1 \
  -draw 'polyline 68,8 106,107 16,42 120,42 28,107 68,8' \
  -stroke none -fill '#c8d8f8' -draw 'circle 68,66 68,60' "$out/gogyou.png"
convert -size 16x16 xc:none +antialias -fill '#ffffff' -draw 'polygon 0,0 15,8 0,15' "$out/select.png"
convert -size 16x16 xc:none +antialias -fill '#f8d870' -draw 'polygon 0,0 15,8 0,15' "$out/select1.png"
convert -size 16x16 xc:none +antialias -fill '#90e8a0' -draw 'polygon 15,0 0,8 15,15' "$out/select2.png"
