#!/usr/bin/env python3
"""Writes the earth spell's stone pillar of the sample disc (sekityuu) as OBJ
and MTL text into spells/.

Run by hand after changing this script; its output is committed. Game
coordinates (y grows downward), imported with --up none. The pillar's axis is
its local -y: the spell tilts it and pushes it 40 units down that axis into
the ground, then raises it 38.4, so it stands 44 units long with its base at
the origin and a pointed top. Faces are written with both windings, as the
seals' are, so no face is culled whichever way the tilt turns it.
"""

import math
import os

from mtlfile import write_mtl

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "spells")

MATERIALS = {
    "stone_side": (0.55, 0.48, 0.40),
    "stone_top": (0.70, 0.64, 0.55),
}


def pillar():
    lines = ["mtllib spells.mtl", "o sekityuu"]
    sides, radius, shaft, tip = 6, 5.0, 36.0, 44.0
    ring = []
    for i in range(sides):
        a = 2 * math.pi * i / sides
        # A little uneven, as broken rock is.
        r = radius * (1.0 + 0.12 * math.sin(3 * a + 0.7))
        ring.append((r * math.cos(a), r * math.sin(a)))
    verts = []
    for x, z in ring:
        verts.append((x, 0.0, z))       # base ring: 1 .. sides
    for x, z in ring:
        verts.append((0.8 * x, -shaft, 0.8 * z))  # top ring: sides+1 .. 2 sides
    verts.append((0.0, -tip, 0.0))      # the point
    verts.append((0.0, 0.0, 0.0))       # the base's middle
    for v in verts:
        lines.append("v %.3f %.3f %.3f" % v)
    point, middle = 2 * sides + 1, 2 * sides + 2
    def face(*idx):
        lines.append("f " + " ".join(str(i) for i in idx))
        lines.append("f " + " ".join(str(i) for i in reversed(idx)))

    lines.append("usemtl stone_side")
    for i in range(sides):
        j = (i + 1) % sides
        a, b, c, d = i + 1, j + 1, sides + j + 1, sides + i + 1
        face(a, d, c, b)
    lines.append("usemtl stone_top")
    for i in range(sides):
        j = (i + 1) % sides
        face(sides + i + 1, point, sides + j + 1)
        face(i + 1, j + 1, middle)
    with open(os.path.join(OUT, "sekityuu.obj"), "w") as f:
        f.write("# Written by spells.py.\n" + "\n".join(lines) + "\n")


def main():
    write_mtl(OUT, "spells.mtl", "Materials of the spells' models, written by spells.py.", MATERIALS)
    pillar()


if __name__ == "__main__":
    main()
