#!/usr/bin/env bash
# Draws the world map pictures of "battle/worldmap_usa_tex.lzs" into OUTDIR
# (the build runs it): a plain 512 x 512 map (sea, land, roads between the
# places of the point table), the 512 x 256 sheet the revealed regions are cut
# from, the seven place markers and the two cursors. Flat colours, no
# antialiasing, so the indexed pictures keep them exact.
set -euo pipefail
out=${1:?usage: worldmap.sh OUTDIR}
mkdir -p "$out"

convert -size 512x512 xc:'#1c3c70' +antialias \
  -fill '#3c6a34' -draw 'polygon 60,200 140,90 250,50 380,80 450,170 470,300 400,370 300,460 200,470 130,380 70,300' \
  -fill '#6a8a48' -draw 'polygon 160,150 260,100 350,120 400,200 380,300 300,350 210,330 150,260' \
  -fill '#8c7a50' -draw 'rectangle 240,96 268,124' -draw 'rectangle 310,140 336,170' \
  -stroke '#d8c890' -strokewidth 3 -fill none \
  -draw 'polyline 405,302 422,255 328,224 323,156 286,156 254,109' \
  -draw 'polyline 328,224 249,248 214,245 168,242 106,260' \
  -draw 'polyline 249,248 255,317 254,427' \
  -stroke '#10284c' -strokewidth 1 -draw 'rectangle 0,0 511,511' "$out/wmap.png"

# The revealed regions: a lighter land with a grid, so each cut shows.
convert -size 512x256 xc:'#a0c070' +antialias -fill none -stroke '#708a48' -strokewidth 1 \
  -draw 'path "M 0,32 L 512,32 M 0,96 L 512,96 M 0,160 L 512,160 M 0,224 L 512,224"' \
  -draw 'path "M 32,0 L 32,256 M 160,0 L 160,256 M 288,0 L 288,256 M 416,0 L 416,256"' "$out/wmap01.png"

colours=('#f0f0f0' '#f04040' '#f0c030' '#40c0f0' '#60e060' '#e060e0' '#f09040')
for k in 1 2 3 4 5 6 7; do
  convert -size 8x8 xc:none +antialias -fill "${colours[$((k - 1))]}" -draw 'rectangle 1,1 6,6' \
    -fill '#202020' -draw 'point 3,3' -draw 'point 4,4' "$out/wmap_point$k.png"
done
# Where the player is: a ring; the cursor: an arrow whose tip is its corner.
convert -size 16x16 xc:none +antialias -fill none -stroke '#ffe040' -strokewidth 2 -draw 'circle 8,8 8,2' \
  "$out/wmap_cursor1.png"
convert -size 16x16 xc:none +antialias -fill '#ffffff' -stroke '#000000' -strokewidth 1 \
  -draw 'polygon 0,0 14,6 8,8 6,14' "$out/wmap_cursor2.png"
