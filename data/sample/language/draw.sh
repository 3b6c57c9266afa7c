#!/usr/bin/env bash
# Draws the nine pictures of the language select into OUTDIR (the build runs
# it), named in the pack's order: 0 the 480 x 272 background, 1 the 128 x 80
# corner notes (five 128 x 16 rows), 2 the 256 x 96 labels (columns at u 0
# active, 80 chosen, 160 normal; rows 0..4 the languages, row 5 the Japanese
# voice), 3 the 512 x 160 headings (u 0 the language heading, u 256 the voice
# heading, one 32-pixel row per language), 4..8 the 84 x 48 flags.
set -euo pipefail
out=${1:?usage: draw.sh OUTDIR}
mkdir -p "$out"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
names=(ENGLISH FRANCAIS DEUTSCH ITALIANO ESPANOL)

convert -size 480x272 xc:'#202840' +antialias \
  -fill '#303c60' -draw 'rectangle 0,56 479,140' -draw 'rectangle 0,196 479,236' \
  "$out/0-background.png"

args=()
for i in 0 1 2 3 4; do args+=(-annotate +4+$((13 + 16 * i)) "A TO Z ${names[$i]}"); done
convert -size 128x80 xc:none +antialias -font "$font" -pointsize 10 -fill '#c0c8e0' "${args[@]}" \
  "$out/1-notes.png"

args=()
colours=('#ffffff' '#ffd040' '#8890a8')
for c in 0 1 2; do
  for r in 0 1 2 3 4 5; do
    label=${names[$r]:-JAPANESE}
    [ "$r" -eq 0 ] && label=ENGLISH
    args+=(-fill "${colours[$c]}" -annotate +$((80 * c + 2))+$((13 + 16 * r)) "$label")
  done
done
convert -size 256x96 xc:none +antialias -font "$bold" -pointsize 11 "${args[@]}" "$out/2-labels.png"

args=()
for r in 0 1 2 3 4; do
  args+=(-annotate +4+$((24 + 32 * r)) "TEXT: ${names[$r]}" -annotate +260+$((24 + 32 * r)) "VOICE (${names[$r]})")
done
convert -size 512x160 xc:none +antialias -font "$bold" -pointsize 18 -fill '#ffffff' "${args[@]}" \
  "$out/3-headings.png"

flag() {  # out colours...: vertical bands, or horizontal bands after "h"
  local file=$1; shift
  local dir=v; [ "$1" = h ] && { dir=h; shift; }
  local n=$# i=0 draws=()
  for c in "$@"; do
    if [ $dir = v ]; then
      draws+=(-fill "$c" -draw "rectangle $((84 * i / n)),0 $((84 * (i + 1) / n - 1)),47")
    else
      draws+=(-fill "$c" -draw "rectangle 0,$((48 * i / n)) 83,$((48 * (i + 1) / n - 1))")
    fi
    i=$((i + 1))
  done
  convert -size 84x48 xc:white +antialias "${draws[@]}" "$out/$file"
}
convert -size 84x48 xc:'#012169' +antialias -fill '#ffffff' -draw 'rectangle 34,0 49,47' -draw 'rectangle 0,16 83,31' \
  -fill '#c8102e' -draw 'rectangle 38,0 45,47' -draw 'rectangle 0,20 83,27' "$out/4-flag-bri.png"
flag 5-flag-fra.png '#0055a4' '#ffffff' '#ef4135'
flag 6-flag-ger.png h '#000000' '#dd0000' '#ffce00'
flag 7-flag-ita.png '#009246' '#ffffff' '#ce2b37'
flag 8-flag-spa.png h '#aa151b' '#f1bf00' '#f1bf00' '#aa151b'
