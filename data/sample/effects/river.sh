#!/usr/bin/env bash
# Writes map 0's pond into OUTDIR (the build runs it): two layers of water
# over the pond of the ground (x 150..225, z 575..650, just above y -0.16),
# ne2_kawaA.obj and ne2_kawaB.obj, each with its striped picture, so the
# river effect's scroll shows as moving stripes.
set -euo pipefail
out=${1:?usage: river.sh OUTDIR}
mkdir -p "$out"

# Broad deep bands under thin pale ripples, both half see-through.
convert -size 32x32 xc:'rgba(40,90,200,0.55)' -fill 'rgba(90,150,230,0.7)' \
  -draw 'rectangle 0,0 31,7' -draw 'rectangle 0,16 31,23' "$out/ne2_kawa_a.png"
convert -size 32x32 xc:'rgba(255,255,255,0)' -fill 'rgba(230,245,255,0.6)' \
  -draw 'rectangle 0,3 31,4' -draw 'rectangle 0,13 31,14' -draw 'rectangle 0,24 31,25' "$out/ne2_kawa_b.png"

cat > "$out/ne2_kawa.mtl" <<'MTL'
newmtl ne2_kawaA
Kd 1 1 1
map_Kd ne2_kawa_a.png

newmtl ne2_kawaB
Kd 1 1 1
map_Kd ne2_kawa_b.png
MTL

for layer in A:-0.3 B:-0.45; do
  name=${layer%%:*}
  y=${layer##*:}
  cat > "$out/ne2_kawa$name.obj" <<OBJ
# Map 0's pond, layer $name (game coordinates, y down).
mtllib ne2_kawa.mtl
o ne2_kawa$name
v 150 $y 575
v 225 $y 575
v 225 $y 650
v 150 $y 650
vt 0 0
vt 2 0
vt 2 2
vt 0 2
usemtl ne2_kawa$name
f 1/1 2/2 3/3 4/4
OBJ
done
