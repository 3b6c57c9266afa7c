#!/usr/bin/env bash
# Draws the effect pictures of the sample disc into OUTDIR (the build runs
# it): the effect viewer's ground (ne2_jimen_02n, a grey checker) and axis
# labels (X_font, Y_font, Z_font, white letters on transparent), and the
# everyday particles' pictures: the smoke puff (kemuri), the point light
# (plight), four hit flashes (hit1 to hit4) and the damage digits (number0 to
# number9). White where a particle tints it; soft edges through alpha.
set -euo pipefail
out=${1:?usage: draw.sh OUTDIR}
mkdir -p "$out"
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# 64 x 64: four 32-pixel squares of two greys, repeated over the ground.
convert -size 64x64 xc:'#808080' +antialias -fill '#a0a0a0' \
  -draw 'rectangle 0,0 31,31' -draw 'rectangle 32,32 63,63' \
  "$out/ne2_jimen_02n.png"

for axis in X Y Z; do
  convert -size 32x32 xc:none -font "$bold" -pointsize 28 -fill white \
    -gravity center -annotate +0+0 "$axis" "$out/${axis}_font.png"
done

# A soft round puff and a smaller, brighter point of light.
convert -size 64x64 radial-gradient:'rgba(255,255,255,0.9)'-'rgba(255,255,255,0)' "$out/kemuri.png"
convert -size 32x32 radial-gradient:white-'rgba(255,255,255,0)' \
  \( +clone -fill white -colorize 100 \) -compose multiply -composite "$out/plight.png"

# Hit flashes: a bright core with 4, 6, 8 and 12 rays.
n=1
for rays in 4 6 8 12; do
  draw=""
  for ((i = 0; i < rays; ++i)); do
    a=$(awk -v i="$i" -v n="$rays" 'BEGIN { t = 6.2831853 * i / n;
      printf "%d,%d %d,%d %d,%d", 32 + 30 * cos(t), 32 + 30 * sin(t),
        32 + 4 * cos(t + 1.5708), 32 + 4 * sin(t + 1.5708), 32 - 4 * cos(t + 1.5708), 32 - 4 * sin(t + 1.5708) }')
    draw="$draw polygon $a"
  done
  convert -size 64x64 xc:none -fill 'rgba(255,255,255,0.8)' -draw "$draw" \
    \( -size 64x64 radial-gradient:white-'rgba(255,255,255,0)' \) -compose screen -composite \
    "$out/hit$n.png"
  n=$((n + 1))
done

for d in 0 1 2 3 4 5 6 7 8 9; do
  convert -size 16x16 xc:none -font "$bold" -pointsize 15 -fill white \
    -gravity center -annotate +0+0 "$d" "$out/number$d.png"
done
