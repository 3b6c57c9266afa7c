#!/usr/bin/env python3
"""Writes map 10 of the sample disc, the field beyond map 0's exit, into OUTDIR.

    map10.py OUTDIR

Everything is in game coordinates (y grows downward): the build imports it with
--up none. The map has one part ("main_map.obj") and its collision
("main_map.obj" in collision materials, written as "hit.obj"); its one entry
is the origin, facing -z (yaw 0).

The area: a walled meadow, 240 wide, from the entry at its south end north
along a path between two rows of trees to a low bridge over a stream and, at
the north end, the map-change patch that leads on to the arena (the scenario
says where each exit goes).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mapkit import Obj, UP, mtl, write  # noqa: E402

X0, X1, Z0, Z1 = -120.0, 120.0, -420.0, 60.0
CELL = 30.0
WALL_TOP = -50.0
PATH = (-20.0, 20.0)
STREAM = (-230.0, -200.0)      # z span of the stream across the meadow
EXIT = (-400.0, -370.0)        # z span of the exit patch
TREES = [(x, z) for z in (-40.0, -110.0, -170.0, -280.0, -340.0) for x in (-55.0, 60.0)]


def floor(obj, material_of):
    z = Z0
    while z < Z1:
        x = X0
        while x < X1:
            m = material_of(x + CELL / 2, z + CELL / 2)
            obj.face(m, [(x, 0, z), (x + CELL, 0, z), (x + CELL, 0, z + CELL), (x, 0, z + CELL)], UP)
            x += CELL
        z += CELL


def walls(obj, material):
    for a, b, inward in (((X0, Z0), (X0, Z1), (1, 0, 0)), ((X1, Z0), (X1, Z1), (-1, 0, 0)),
                         ((X0, Z0), (X1, Z0), (0, 0, 1)), ((X0, Z1), (X1, Z1), (0, 0, -1))):
        obj.face(material, [(a[0], 0, a[1]), (b[0], 0, b[1]), (b[0], WALL_TOP, b[1]), (a[0], WALL_TOP, a[1])], inward)


def ground(x, z):
    if STREAM[0] <= z <= STREAM[1]:
        return "m010_water" if not PATH[0] <= x <= PATH[1] else "m010_bridge"
    return "m010_path" if PATH[0] <= x <= PATH[1] else "m010_grass"


def exit_patch(obj, material, volume):
    corners = [(PATH[0], EXIT[0]), (PATH[1], EXIT[0]), (PATH[1], EXIT[1]), (PATH[0], EXIT[1])]
    obj.face(material, [(x, -0.05, z) for x, z in corners], UP)
    if volume:
        for i in range(4):
            a, b = corners[i], corners[(i + 1) % 4]
            obj.face(material, [(a[0], 0, a[1]), (b[0], 0, b[1]), (b[0], -30, b[1]), (a[0], -30, a[1])],
                     (1, 0, 0), both=True)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: map10.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    title = "Map 10 of the sample disc, written by map10.py (game coordinates, y down)."
    write(os.path.join(out, "main_map.mtl"), mtl("Materials of map 10, written by map10.py.", [
        ("m010_grass", (0.42, 0.66, 0.32)), ("m010_path", (0.66, 0.58, 0.42)), ("m010_water", (0.28, 0.48, 0.82)),
        ("m010_bridge", (0.50, 0.34, 0.18)), ("m010_stone", (0.56, 0.56, 0.60)), ("m010_trunk", (0.40, 0.26, 0.12)),
        ("m010_leaves", (0.20, 0.45, 0.22)), ("m010_exit", (0.90, 0.80, 0.25)),
    ]))
    part = Obj("main_map.mtl", title)
    part.object("ground")
    floor(part, ground)
    part.object("walls")
    walls(part, "m010_stone")
    part.object("bridge")
    for x in PATH:
        part.box("m010_bridge", (x - 2, -8.0, STREAM[0] - 4), (x + 2, 0.0, STREAM[1] + 4))
    part.object("trees")
    for x, z in TREES:
        part.prism("m010_trunk", (x, z), 4.0, -30.0, 0.0, sides=6)
        part.prism("m010_leaves", (x, z), 16.0, -62.0, -30.0, sides=8)
    part.object("exit_marker")
    exit_patch(part, "m010_exit", False)
    write(os.path.join(out, "main_map.obj"), part.text())

    write(os.path.join(out, "collision.mtl"), mtl("Hit attributes of map 10, written by map10.py.", [
        ("TH_GROUND", (0.4, 0.6, 0.3)), ("TH_WALL", (0.6, 0.6, 0.6)), ("TH_WATER", (0.3, 0.4, 0.8)),
        ("TH_MAPCHANGE", (0.9, 0.8, 0.2)),
    ]))
    hit = Obj("collision.mtl", title)
    hit.object("ground")
    floor(hit, lambda x, z: "TH_WATER" if ground(x, z) == "m010_water" else "TH_GROUND")
    hit.object("walls")
    walls(hit, "TH_WALL")
    hit.object("trees")
    for x, z in TREES:
        hit.prism("TH_WALL", (x, z), 4.0, -30.0, 0.0, sides=6)
    hit.object("mapchange")
    exit_patch(hit, "TH_MAPCHANGE", True)
    write(os.path.join(out, "hit.obj"), hit.text())


if __name__ == "__main__":
    main()
