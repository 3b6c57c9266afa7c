#!/usr/bin/env bash
# Draws the title pictures of the sample disc into OUTDIR (the build runs it):
# title_usa.png, one 512 x 512 picture holding the four parts of the title
# part table at their rectangles: the 480 x 272 title screen at (0, 0), the
# 185 x 21 START prompt at (0, 272), the 140 x 40 page-1 picture at (0, 296)
# and the 391 x 53 page-0 picture at (0, 344). Flat colours, no antialiasing,
# so the indexed picture keeps them exact.
set -euo pipefail
out=${1:?usage: draw.sh OUTDIR}
mkdir -p "$out"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

convert -size 512x512 xc:none +antialias \
  -fill '#1b2f5e' -draw 'rectangle 0,0 479,271' \
  -fill '#2c4f8c' -draw 'rectangle 0,150 479,271' \
  -fill '#10203f' -draw 'polygon 0,150 90,96 170,150' -draw 'polygon 120,150 250,100 380,150' \
  -draw 'polygon 320,150 420,104 479,138 479,150' \
  -fill '#e8c040' -draw 'rectangle 0,150 479,153' \
  -font "$bold" -pointsize 64 -fill '#f4f0e0' -annotate +150+64 'VOSK' \
  -font "$font" -pointsize 14 -fill '#e8c040' -annotate +170+86 'THE SAMPLE DISC' \
  -fill '#f4f0e0' -draw 'rectangle 0,272 184,292' \
  -font "$bold" -pointsize 16 -fill '#1b2f5e' -annotate +34+289 'PRESS START' \
  -fill '#2c4f8c' -draw 'rectangle 0,296 139,335' \
  -font "$bold" -pointsize 18 -fill '#f4f0e0' -annotate +12+322 'vosk project' \
  -fill '#123d24' -draw 'rectangle 0,344 390,396' \
  -font "$bold" -pointsize 19 -fill '#5ad2f0' -annotate +20+377 'A SAMPLE DISC PRESENTATION' \
  "$out/title_usa.png"
