#!/usr/bin/env bash
# Draws the item icons into OUTDIR (the build runs it): "IDtop", the empty
# cell the icon table starts from, and one 32 x 32 square per item (its
# top-left corner cut away, where a slot's marker shows from behind), numbered
# within its kind in block digits: "ItemU01".."ItemU29" the consumables
# (green), "ItemE01".."ItemE31" the accessories (blue), "ItemK01".."ItemK15"
# the weapons (red).
set -euo pipefail
out=${1:?usage: items.sh OUTDIR}
mkdir -p "$out"

# The rectangles of digit $1 drawn at ($2, $3): a 3 x 5 grid, rows top
# first, two pixels a cell.
digit() {
  local x0=$2 y0=$3 r bits c pattern
  case $1 in
    0) pattern="111 101 101 101 111" ;; 1) pattern="010 110 010 010 111" ;;
    2) pattern="111 001 111 100 111" ;; 3) pattern="111 001 111 001 111" ;;
    4) pattern="101 101 111 001 001" ;; 5) pattern="111 100 111 001 111" ;;
    6) pattern="111 100 111 101 111" ;; 7) pattern="111 001 010 010 010" ;;
    8) pattern="111 101 111 101 111" ;; 9) pattern="111 101 111 001 111" ;;
  esac
  r=0
  for bits in $pattern; do
    for c in 0 1 2; do
      if [ "${bits:$c:1}" = 1 ]; then
        printf -- "-draw\nrectangle %d,%d %d,%d\n" $((x0 + 2 * c)) $((y0 + 2 * r)) $((x0 + 2 * c + 1)) $((y0 + 2 * r + 1))
      fi
    done
    r=$((r + 1))
  done
}

square() {  # name fill number
  local args=()
  mapfile -t args < <(digit $(($3 / 10)) 9 11; digit $(($3 % 10)) 17 11)
  convert -size 32x32 xc:none +antialias -fill "$2" -stroke '#f0f0f0' -strokewidth 1 \
    -draw 'polygon 14,0 31,0 31,31 0,31 0,14' -stroke none -fill '#ffffff' "${args[@]}" "$out/$1.png"
}

convert -size 32x32 xc:none +antialias -fill none -stroke '#606878' -draw 'rectangle 0,0 31,31' "$out/IDtop.png"
for n in $(seq 1 29); do square "$(printf 'ItemU%02d' "$n")" '#2c7a3c' "$n"; done
for n in $(seq 1 31); do square "$(printf 'ItemE%02d' "$n")" '#2c4c9a' "$n"; done
for n in $(seq 1 15); do square "$(printf 'ItemK%02d' "$n")" '#9a3030' "$n"; done
