#!/usr/bin/env bash
# Draws the HUD's pictures into OUTDIR (the build runs it), flat colours at
# the pixels the HUD cuts them at: "state" (list rows, chain category icons,
# condition icons), "gage01" (element icons and the pentagon's corner marks),
# "gage02" (the gauge plate and the HP bar's frame), "gage03" (the HP fill and
# its track), "gage04" (the spirit and school wedges), "gage07" (the plate's
# underlay), and the plain "gage" and "gage05".
set -euo pipefail
out=${1:?usage: hud.sh OUTDIR}
mkdir -p "$out"

# The list rows at (35,42)-(62,64), the category icons in two rows from
# (50,27), the four condition icons from (35,1).
convert -size 128x64 xc:none +antialias \
  -fill '#c8d8f8' -draw 'rectangle 35,42 62,64' -fill '#203050' -draw 'rectangle 37,45 60,61' \
  -fill '#e04030' -draw 'rectangle 50,27 59,37' -fill '#3080e0' -draw 'rectangle 61,27 70,37' \
  -fill '#40c040' -draw 'rectangle 72,27 81,37' -fill '#e0c030' -draw 'rectangle 83,27 92,37' \
  -fill '#c060e0' -draw 'rectangle 94,27 103,37' -fill '#f08030' -draw 'rectangle 105,27 114,37' \
  -fill '#30c0c0' -draw 'rectangle 116,27 125,37' -fill '#a0a0a0' -draw 'rectangle 94,39 103,49' \
  -fill '#f8f8f8' -draw 'rectangle 105,39 114,49' \
  -fill '#a040c0' -draw 'rectangle 35,1 53,25' -fill '#40a040' -draw 'rectangle 55,1 73,25' \
  -fill '#e0e040' -draw 'rectangle 75,1 93,25' -fill '#4060e0' -draw 'rectangle 95,1 113,25' \
  "$out/state.png"

# Elements 0..4 in one colour each: the corner icons (14 x 14 along the top),
# the element icons (24 x 24 from y 19), the combo marks (from y 45) and the
# element marks (from y 68), each row in the element order of its table.
colours=('#e04030' '#40c040' '#e0c030' '#3080e0' '#c060e0')
convert -size 128x96 xc:none +antialias \
  -fill "${colours[0]}" -draw 'rectangle 1,1 14,14' -fill "${colours[4]}" -draw 'rectangle 16,1 29,14' \
  -fill "${colours[3]}" -draw 'rectangle 31,1 44,14' -fill "${colours[1]}" -draw 'rectangle 46,1 59,14' \
  -fill "${colours[2]}" -draw 'rectangle 61,1 74,14' \
  -fill "${colours[0]}" -draw 'rectangle 0,19 23,42' -fill "${colours[2]}" -draw 'rectangle 24,19 47,42' \
  -fill "${colours[4]}" -draw 'rectangle 48,19 71,42' -fill "${colours[3]}" -draw 'rectangle 72,19 95,42' \
  -fill "${colours[1]}" -draw 'rectangle 96,19 119,42' \
  -fill '#f8f0c0' -draw 'circle 11,56 11,46' -draw 'circle 35,56 35,46' -draw 'circle 59,56 59,46' \
  -draw 'circle 83,56 83,46' -draw 'circle 107,56 107,46' \
  -fill none -stroke '#ffffff' -draw 'circle 11,79 11,70' -draw 'circle 35,79 35,70' \
  -draw 'circle 59,79 59,70' -draw 'circle 83,79 83,70' -draw 'circle 107,79 107,70' \
  "$out/gage01.png"

# The plate (0,0)-(95,79) with a round window over the gauge's centre (the
# wedges lie under the plate), and the bar's frame pieces below it.
convert -size 128x128 xc:none +antialias \
  -fill '#283c78' -draw 'rectangle 0,0 95,79' -fill '#8cb4ff' -draw 'rectangle 0,0 95,2' \
  -draw 'rectangle 0,77 95,79' -draw 'rectangle 93,0 95,79' \
  -fill '#8cb4ff' -draw 'rectangle 0,82 5,103' -fill '#283c78' -draw 'rectangle 0,85 5,100' \
  -fill '#f8d870' -draw 'rectangle 8,82 18,103' -fill '#8cb4ff' -draw 'rectangle 31,81 45,104' \
  -fill '#8cb4ff' -draw 'circle 40,42 40,6' \
  \( -size 128x128 xc:none +antialias -fill white -draw 'circle 40,42 40,8' \) -compose DstOut -composite \
  "$out/gage02.png"

# The HP fill row (0..9) and the track row (22..31), 256 long.
convert -size 256x32 xc:none +antialias -fill '#40c060' -draw 'rectangle 0,0 255,9' \
  -fill '#808080' -draw 'rectangle 0,11 255,20' -fill '#101828' -draw 'rectangle 0,22 255,31' \
  "$out/gage03.png"

# Dim and lit triangles around (70,201) and (69,80); the pentagon's two
# colours around (169,64) and (169,191). Each shows only within 36 texels of
# its centre, the window of the plate: beyond it the triangles' corners would
# stand out over the field.
convert -size 256x256 xc:none +antialias \
  -fill '#404860' -draw 'polygon 70,121 139,241 0,241' \
  -fill '#f8e070' -draw 'polygon 69,0 138,120 0,120' \
  -fill '#60c0f0' -draw 'polygon 169,20 210,50 194,99 143,99 127,50' \
  -fill '#f070a0' -draw 'polygon 169,147 210,177 194,226 143,226 127,177' \
  \( -size 256x256 xc:none +antialias -fill white -draw 'circle 70,201 70,165' -draw 'circle 69,80 69,44' \
     -draw 'circle 169,64 169,28' -draw 'circle 169,191 169,155' \) -compose DstIn -composite \
  "$out/gage04.png"

convert -size 40x40 xc:none +antialias -fill '#101828' -draw 'circle 20,20 20,2' "$out/gage07.png"
convert -size 128x16 xc:'#101010' +antialias -fill '#40c060' -draw 'rectangle 2,2 125,13' "$out/gage.png"
convert -size 32x32 xc:'#283c78' "$out/gage05.png"
