#!/usr/bin/env bash
# Draws the save icons of the sample disc into OUTDIR (the build runs it):
# ICON0.PNG, the 144 x 80 icon of a save, and PIC1.PNG, the 480 x 272
# background of the save screens. The save service copies them as they are.
set -euo pipefail
out=${1:?usage: draw.sh OUTDIR}
mkdir -p "$out"
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

convert -size 144x80 xc:'#1b2f5e' +antialias \
  -fill '#2c4f8c' -draw 'rectangle 0,46 143,79' \
  -fill '#e8c040' -draw 'rectangle 0,46 143,48' \
  -font "$bold" -pointsize 30 -fill '#f4f0e0' -annotate +22+38 'VOSK' \
  -strip "PNG24:$out/ICON0.PNG"
convert -size 480x272 xc:'#10203f' +antialias \
  -fill '#1b2f5e' -draw 'rectangle 0,0 479,150' \
  -fill '#e8c040' -draw 'rectangle 0,150 479,153' \
  -strip "PNG24:$out/PIC1.PNG"
