#!/usr/bin/env bash
# Draws the menu pictures of the resident pack "mapdata/joutyu01.lzs" that
# process 6 loads into OUTDIR (the build runs it), small and flat: the
# versus placeholders, and the frame pictures the menu
# pages cut their frames from ("pmenuwin" and its five tints, the icons and
# their dimmed twin, the "waku" frame), laid out at the pixels the frames
# read.
set -euo pipefail
out=${1:?usage: resident.sh OUTDIR}
mkdir -p "$out"
for i in 1 2 3; do
  convert -size 32x32 xc:'#283c78' +antialias -fill '#8cb4ff' -draw "rectangle 4,4 $((8 * i + 4)),27" \
    "$out/taisen0$i.png"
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

# The help icons at x 0, 20, 40, 60 and 80 (19 x 19 each), bright and dimmed.
icons=('#e04030' '#3080e0' '#40c040' '#e0c030' '#c060e0')
dim=('#703028' '#284070' '#306030' '#706028' '#603070')
for pair in "pmenuicon:icons" "pmenuicon1:dim"; do
  name=${pair%%:*}
  declare -n colours=${pair##*:}
  args=()
  for i in 0 1 2 3 4; do
    x=$((20 * i))
    args+=(-fill "${colours[$i]}" -draw "rectangle $((x + 2)),2 $((x + 16)),16")
  done
  # The status screens' element marks (plain, current) and the ability mark.
  args+=(-fill '#808890' -draw 'circle 105,5 105,1' -fill '#f8d870' -draw 'circle 118,5 118,0'
    -fill '#90e8a0' -draw 'rectangle 101,14 110,24')
  convert -size 128x32 xc:none +antialias "${args[@]}" "$out/$name.png"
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
