#!/usr/bin/env bash
# Draws the technique screens' picture into OUTDIR (the build runs it): the
# step strip's corner brackets "bugeiselect", four L-shaped corners at
# (0,0)-(12,13), (19,0)-(31,13), (0,18)-(12,31) and (19,18)-(31,31).
set -euo pipefail
out=${1:?usage: technique.sh OUTDIR}
mkdir -p "$out"
convert -size 32x32 xc:none +antialias -fill '#f8d870' \
  -draw 'rectangle 0,0 12,2' -draw 'rectangle 0,0 2,13' \
  -draw 'rectangle 19,0 31,2' -draw 'rectangle 29,0 31,13' \
  -draw 'rectangle 0,29 12,31' -draw 'rectangle 0,18 2,31' \
  -draw 'rectangle 19,29 31,31' -draw 'rectangle 29,18 31,31' "$out/bugeiselect.png"
