#!/usr/bin/env bash
# Draws the menu pictures of the resident pack "mapdata/joutyu01.lzs" that
# process 6 loads into OUTDIR (the build runs it), small and flat: the
# versus set-up's pictures, and the frame pictures the menu
# pages cut their frames from ("pmenuwin" and its five tints, the icons and
# their dimmed twin, the "waku" frame), laid out at the pixels the frames
# read.
set -euo pipefail
out=${1:?usage: resident.sh OUTDIR}
mkdir -p "$out"
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# The versus set-up's pictures. "taisen01" holds the pieces the banner page
# cuts: the two name plates at (0,20)-(93,46) and (0,47)-(93,72), the side
# marks of the creating and the joining console at (0,110)-(33,127) and
# (39,110)-(74,127). "taisen02" and "taisen03" are the banner's two halves.
convert -size 128x128 xc:none +antialias \
  -fill '#283c78' -stroke '#8cb4ff' -draw 'rectangle 0,20 93,46' \
  -fill '#602838' -stroke '#f0a0b0' -draw 'rectangle 0,47 93,72' -stroke none \
  -fill '#3060d0' -draw 'rectangle 0,110 33,127' -fill '#d04040' -draw 'rectangle 39,110 74,127' \
  -font "$bold" -pointsize 11 -fill '#ffffff' -annotate +5+123 '1P' -annotate +46+123 '2P' \
  "$out/taisen01.png"
convert -size 240x40 xc:none +antialias -fill '#203070' -draw 'polygon 0,0 240,0 240,40 0,40' \
  -fill '#8cb4ff' -draw 'rectangle 0,34 240,37' -font "$bold" -pointsize 22 -fill '#f8e8a8' \
  -annotate +196+28 'V' "$out/taisen02.png"
convert -size 240x40 xc:none +antialias -fill '#702030' -draw 'polygon 0,0 240,0 240,40 0,40' \
  -fill '#f0a0b0' -draw 'rectangle 0,34 240,37' -font "$bold" -pointsize 22 -fill '#f8e8a8' \
  -annotate +4+28 'S' "$out/taisen03.png"

# The five battle fields of the versus carousel, each cut whole from
# (0,0)-(170,98): a sky, a ground of the field's colour and its number.
grounds=('#507838' '#a08850' '#506890' '#884838' '#707070')
skies=('#88b8e8' '#e8c890' '#b0c8e8' '#e8a070' '#c0c0d0')
for k in 0 1 2 3 4; do
  convert -size 176x104 xc:"${skies[$k]}" +antialias -fill "${grounds[$k]}" -draw 'rectangle 0,60 170,98' \
    -fill none -stroke '#ffffff' -draw 'rectangle 0,0 170,98' -stroke none \
    -font "$bold" -pointsize 28 -fill '#ffffff' -annotate +72+50 "$((k + 1))" "$out/field0$((k + 1)).png"
done

# The window frame: the plain outline at (1,1)-(18,18), the notched one at
# (20,1)-(39,20) with a bar in its top-right corner, and the tab's slanted
# corner at (41,1)-(58,17). One picture per tint of the edge colour.
tints=('#c8d8f8' '#f8d870' '#90e8a0' '#f89888' '#f8f0c0' '#c0a0f0')
names=(pmenuwin pmenuwin1 pmenuwin2 pmenuwin3 pmenuwin4 pmenuwin5)
for k in 0 1 2 3 4 5; do
  convert -size 64x32 xc:none +antialias -fill none -stroke "${tints[$k]}" -strokewidth 1 \
    -draw 'rectangle 1,1 18,18' -draw 'rectangle 20,1 39,20' \
    -draw 'line 41,1 50,1' -draw 'line 50,1 58,9' -draw 'line 58,9 58,17' \
    -stroke none -fill "${tints[$k]}" -draw 'rectangle 30,3 37,5' -draw 'rectangle 2,2 3,3' \
    "$out/${names[$k]}.png"
done

# The element icons at x 0, 20, 40, 60 and 80 (19 x 19 each), bright and
# dimmed, each with its own white sign so the five tell apart without colour.
# Beside them the status screens' element marks (plain, current) and the
# ability mark, and the technique lists' marks: (113,13)-(127,26) a star for
# the techniques below 150, (113,26)-(127,39) a diamond for the others.
icons=('#e04030' '#3080e0' '#40c040' '#e0c030' '#c060e0')
dim=('#703028' '#284070' '#306030' '#706028' '#603070')
signs=('circle 9,9 9,5' 'polygon 29,4 34,14 24,14' 'rectangle 45,5 53,13' 'polygon 64,8 68,8 68,4 70,4 70,8 74,8 74,10 70,10 70,14 68,14 68,10 64,10' 'polygon 89,4 94,9 89,14 84,9')
for pair in "pmenuicon:icons:#ffffff" "pmenuicon1:dim:#a0a0a0"; do
  IFS=: read -r name list ink <<< "$pair"
  declare -n colours=$list
  args=()
  for i in 0 1 2 3 4; do
    x=$((20 * i))
    args+=(-fill "${colours[$i]}" -draw "rectangle $((x + 2)),2 $((x + 16)),16" -fill "$ink" -draw "${signs[$i]}")
  done
  args+=(-fill '#808890' -draw 'circle 105,5 105,1' -fill '#f8d870' -draw 'circle 118,5 118,0'
    -fill '#90e8a0' -draw 'rectangle 101,14 110,24'
    -fill '#f8d870' -draw 'polygon 120,14 122,18 126,18 123,21 124,25 120,23 116,25 117,21 114,18 118,18'
    -fill '#f06080' -draw 'polygon 120,27 126,32 120,38 114,32')
  convert -size 128x64 xc:none +antialias "${args[@]}" "$out/$name.png"
  unset -n colours
done

# The decorative frame between (62,1) and (123,79): bands along the edges and
# a square in each corner. At its left the HUD windows' ends and middles: the
# chain window's in (1,1)-(50,36), the quick-item window's in (1,38)-(40,73).
convert -size 128x80 xc:none +antialias -fill '#d8b048' \
  -draw 'rectangle 1,1 4,36' -draw 'rectangle 1,1 23,4' -draw 'rectangle 1,33 23,36' \
  -draw 'rectangle 26,3 31,5' -draw 'rectangle 26,32 31,34' \
  -draw 'rectangle 47,1 50,36' -draw 'rectangle 34,1 50,4' -draw 'rectangle 34,33 50,36' \
  -draw 'rectangle 1,38 4,73' -draw 'rectangle 1,38 17,41' -draw 'rectangle 1,70 17,73' \
  -draw 'rectangle 19,40 22,42' -draw 'rectangle 19,69 22,71' \
  -draw 'rectangle 37,38 40,73' -draw 'rectangle 24,38 40,41' -draw 'rectangle 24,70 40,73' \
  -draw 'rectangle 62,4 123,7' -draw 'rectangle 62,73 123,76' \
  -draw 'rectangle 62,4 66,76' -draw 'rectangle 119,4 123,76' \
  -fill '#f8e8a8' -draw 'rectangle 62,1 70,11' -draw 'rectangle 115,1 123,11' \
  -draw 'rectangle 62,69 70,79' -draw 'rectangle 115,69 123,79' "$out/waku.png"
