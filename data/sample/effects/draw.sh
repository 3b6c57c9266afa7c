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

# Soft round glows of several sizes.
for name in kemuri2 stgus grgus eyelight hoteri suk_light_01n beamlight inazu; do
  convert -size 64x64 radial-gradient:'rgba(255,255,255,1)'-'rgba(255,255,255,0)' "$out/$name.png"
done

# Rings: a bright band between two soft edges.
ring() {
  convert -size 64x64 xc:none -fill none -stroke 'rgba(255,255,255,0.9)' -strokewidth "$2" \
    -draw 'circle 32,32 32,4' -blur 0x1.5 "$out/$1.png"
}
ring hamring 4
ring ringwave 7
ring kyozinring 3
ring hit7 5

# Drops and a grain.
convert -size 16x16 radial-gradient:white-'rgba(255,255,255,0)' "$out/suiteki.png"
convert -size 16x16 xc:none -fill white -draw 'ellipse 8,9 4,6 0,360' -blur 0x1 "$out/suiteki2.png"
convert -size 8x8 xc:none -fill white -draw 'circle 4,4 4,1' "$out/sekityuu3.png"

# The crown's band: spray streaks fading toward the top.
convert -size 64x64 gradient:'rgba(255,255,255,0)'-'rgba(255,255,255,1)' \
  \( -size 64x64 xc:none -fill white -draw 'line 8,0 8,63 line 24,0 24,63 line 40,0 40,63 line 56,0 56,63' \
     -blur 0x2 \) -compose over -composite "$out/sibuki01.png"

# Sparkle frames: four rays turned a little further each frame.
n=1
for turn in 0 30 60; do
  convert -size 32x32 xc:none -fill white \
    -draw "translate 16,16 rotate $turn polygon 0,-15 2,0 0,15 -2,0 polygon -15,0 0,2 15,0 0,-2" \
    -blur 0x0.8 "$out/mess$n.png"
  n=$((n + 1))
done

# Light bands: bright in the middle, fading to both sides and the top.
for name in levelup levelup_k skil1 skil2 lightex2; do
  convert -size 32x64 gradient:'rgba(255,255,255,0)'-'rgba(255,255,255,1)' \
    \( -size 64x32 gradient:black-white -rotate 90 -crop 32x64+0+0 +repage \
       -fx 'u < 0.5 ? 2 * u : 2 - 2 * u' \) -alpha off -compose copy_opacity -composite "$out/$name.png"
done

# The burning feather: a long soft vane.
convert -size 16x64 xc:none -fill white -draw 'ellipse 8,32 6,30 0,360' -blur 0x1.5 "$out/suz_hane.png"

# The magic circle: two rings and a six-pointed star.
convert -size 128x128 xc:none -fill none -stroke white -strokewidth 3 \
  -draw 'circle 64,64 64,4' -draw 'circle 64,64 64,16' \
  -draw 'polygon 64,16 105,88 23,88' -draw 'polygon 64,112 23,40 105,40' "$out/ana_01.png"

# The striking particles' own: the returning blade (kenback), the streaks'
# soft line (streak), the hanging strand (gnb_yodare), and the lightning
# strip (inazu) drawn again as a strip, bright along its middle and running
# down the picture, for the arcs' texture coordinates run along it.
convert -size 64x16 gradient:'rgba(255,255,255,0)'-white \( +clone -flip \) -append \
  -resize 64x32! "$out/kenback.png"
convert -size 32x32 gradient:'rgba(255,255,255,0)'-white \( +clone -flop \) +append -resize 32x32! \
  -rotate 90 "$out/streak.png"
convert -size 16x32 gradient:white-'rgba(255,255,255,0.4)' "$out/gnb_yodare.png"
convert -size 16x32 gradient:'rgba(255,255,255,0)'-white \( +clone -flop \) +append -resize 32x64! \
  "$out/inazu.png"

# The banners of the town's poles (two looks, either taken at random): a
# 64 x 32 cloth in two bands with a pale border, its pole side on the left.
convert -size 64x32 xc:'#b02020' -fill '#e0c040' -draw 'rectangle 0,11 63,20' \
  -fill none -stroke '#f0e0c0' -strokewidth 2 -draw 'rectangle 1,1 62,30' "$out/shn_hatac_01a.png"
convert -size 64x32 xc:'#2040a0' -fill '#f0f0f0' -draw 'circle 36,16 36,7' \
  -fill none -stroke '#f0e0c0' -strokewidth 2 -draw 'rectangle 1,1 62,30' "$out/shn_hatac_02a.png"

# The statue's palette picture: 16 x 16 texels, each its own colour of a
# hue ring, so the 256-entry palette it becomes cycles visibly.
convert -size 256x1 gradient: -rotate 90 -resize 1x256! -rotate -90 \
  \( -size 256x1 xc:white \) \( -size 256x1 xc:'#c0c0c0' \) -combine -set colorspace HSB \
  -colorspace sRGB -crop 16x1 +repage -append "$out/ss2_palet_01a.png"

# The skill effects' own: the lightning bolts' strip (inazuma), bright down
# the middle; the lightning ball's glow
# (inazumatama) and the white flash of the bend's panels and the beam's
# destination (flash); the bend's swirl picture (bya_san01), rings of two
# shades so the swirl shows; the curse mark (noroi), a ringed cross; the
# ground shadow (gnb_kage), a dark soft oval; and the moon disc (hl_tukix_01a).
convert -size 8x64 gradient:'rgba(255,255,255,0)'-white \( +clone -flop \) +append "$out/inazuma.png"
convert -size 64x64 radial-gradient:'rgba(230,240,255,1)'-'rgba(120,160,255,0)' "$out/inazumatama.png"
convert -size 64x64 radial-gradient:'rgba(255,255,255,1)'-'rgba(255,255,255,0)' "$out/flash.png"
convert -size 64x64 xc:'#6070c0' -fill none -stroke '#c0d0ff' -strokewidth 4 \
  -draw 'circle 32,32 32,8' -draw 'circle 32,32 32,20' -draw 'line 0,32 63,32' "$out/bya_san01.png"
convert -size 64x64 xc:none -fill none -stroke 'rgba(200,120,255,1)' -strokewidth 4 \
  -draw 'circle 32,32 32,6' -draw 'line 32,10 32,54' -draw 'line 10,32 54,32' -blur 0x0.8 "$out/noroi.png"
convert -size 64x64 xc:none -fill 'rgba(0,0,0,0.8)' -draw 'ellipse 32,32 28,30 0,360' -blur 0x4 "$out/gnb_kage.png"
convert -size 64x64 xc:none -fill '#fff4c0' -draw 'circle 32,32 32,4' -blur 0x1.5 "$out/hl_tukix_01a.png"
