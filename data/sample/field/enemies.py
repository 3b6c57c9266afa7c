#!/usr/bin/env python3
"""Writes the common enemies' figures and the weapons the enemy kinds hold
as glTF 2.0 files, with their pictures and colour tables (standard library
only).

    enemies.py OUTDIR

ken_34.gltf .. ken_42.gltf  the common kinds' weapons, each blade along the
              points its row of the blade table strikes between (the file's
              +y is the game's -y): 34 the kmo's, smo's and bmo's sword, 35 the
              ksi's, 36 the kke's, 37 the suk's, 38 the yat's, 39 the kbo's
              crosswise staff, 40 the hal's club, 41 and 42 the kbo variants'
              long poles.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import figures  # noqa: E402

# Row: (base, tip) of the blade in the file's axes, the blade's width and
# thickness, its colour, and the grip's colour.
STEEL, WOOD, DARK = (0.78, 0.80, 0.86, 1.0), (0.45, 0.30, 0.15, 1.0), (0.25, 0.20, 0.18, 1.0)
SWORDS = {
    34: ((0, 0), (0, 99.0), 3.0, 0.8, STEEL, DARK),
    35: ((0, 0), (0, 99.0), 2.2, 0.8, (0.70, 0.85, 0.90, 1.0), DARK),
    36: ((0, 0), (0, 99.0), 3.6, 0.8, STEEL, (0.45, 0.10, 0.10, 1.0)),
    37: ((0, 0), (0, 99.0), 5.0, 1.5, (0.55, 0.55, 0.50, 1.0), DARK),
    38: ((0, 0), (0, 99.0), 2.6, 0.8, (0.85, 0.80, 0.60, 1.0), WOOD),
    39: ((30.8, -16.9), (-40.2, 3.6), 3.0, 3.0, WOOD, WOOD),
    40: ((0, 10.2), (-0.1, 139.6), 9.0, 9.0, WOOD, DARK),
    41: ((0, 10.2), (-0.1, 139.6), 2.5, 2.5, WOOD, STEEL),
    42: ((0, 10.2), (-0.1, 139.6), 2.5, 2.5, DARK, STEEL),
}


def sword(path, row):
    (bx, by), (tx, ty), width, thick, blade_colour, grip_colour = SWORDS[row]
    g = figures.Gltf()
    blade = g.material("ken_%02d_blade" % row, blade_colour)
    grip = g.material("ken_%02d_grip" % row, grip_colour)
    dx, dy = tx - bx, ty - by
    length = (dx * dx + dy * dy) ** 0.5
    # The boxes are drawn along +y in a node turned onto the blade's line.
    turn = figures.quat_axis((0, 0, 1), -figures.math.degrees(figures.math.atan2(dx, dy)))
    mesh = figures.mesh_of(g, [(blade, (0, length / 2, 0), (width, length, thick)),
                               (grip, (0, 0, 0), (width + 8, 2, thick + 2)),
                               (grip, (0, -7, 0), (2.6, 14, 2.6))], "ken_%02d" % row)
    g.node({"name": "ken_%02d" % row, "mesh": mesh, "translation": [bx, by, 0.0],
            "rotation": [figures.tidy(v) for v in turn]}, root=True)
    figures.write(path, g.text())


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: enemies.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for row in SWORDS:
        sword(os.path.join(out, "ken_%02d.gltf" % row), row)


if __name__ == "__main__":
    main()
