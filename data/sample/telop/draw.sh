#!/usr/bin/env bash
# Draws the caption pictures of the sample disc into OUTDIR (the build runs
# it): b_01a.png, t_01a.png, dead.png and the versus match's captions
# nettelop01.png .. nettelop07.png, 256 x 64 each, a dark plate with a light
# border and its title. Flat colours, no antialiasing, so the indexed
# picture keeps them exact.
set -euo pipefail
out=${1:?usage: draw.sh OUTDIR}
mkdir -p "$out"
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

plate() {
  local file=$1 fill=$2 text=$3 x=$4
  convert -size 256x64 xc:'#f4f0e0' +antialias \
    -fill "$fill" -draw 'rectangle 3,3 252,60' \
    -fill '#e8c040' -draw 'rectangle 8,48 247,50' \
    -font "$bold" -pointsize 22 -fill '#f4f0e0' -annotate +"$x"+38 "$text" \
    "$out/$file.png"
}
plate b_01a '#1b2f5e' 'THE OLD BRIDGE' 34
plate t_01a '#123d24' 'THE TOWN GATE' 38
plate dead '#5e1b1b' 'DEFEATED' 70
# The versus match: its start, the fight, a knockout, the time running out,
# and the three results.
plate nettelop01 '#1b2f5e' 'READY' 92
plate nettelop02 '#5e1b1b' 'FIGHT!' 88
plate nettelop03 '#5e1b1b' 'KNOCKOUT' 66
plate nettelop04 '#1b2f5e' 'TIME UP' 80
plate nettelop05 '#123d24' 'YOU WIN' 78
plate nettelop06 '#3d2412' 'YOU LOSE' 72
plate nettelop07 '#2f2f2f' 'DRAW' 96
