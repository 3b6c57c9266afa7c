#!/usr/bin/env python3
"""Writes map 10 of the sample disc, the shore beyond map 0's exit, into OUTDIR.

    map10.py OUTDIR

Everything is in game coordinates (y grows downward): the build imports it with
--up none. The map has one part ("main_map.obj") and its collision
("hit.obj"); its one entry is the origin, facing -z (yaw 0).

The area: a beach at the south end, where the entry stands, with the sea
beyond it to the south (+z), and north of it a walled meadow, 240 wide, along
a path between two rows of trees to a low bridge over a stream and, at the
north end, the map-change patch that leads on to the arena (the scenario says
where each exit goes).

The map's standing effects read the sea and its waves from the pack:
por_mizux.obj  the sea's surface (its texture scrolls), textured by sea.png
por_nami1..3.obj  the three wave sheets that run up the beach (-z) from 60
               south of the origin, textured by nami01..03.png
por_nami4.obj  the wet edge along the waterline, textured by nami_edge.png
por_nami5..7.obj  the foam each wave leaves where it stops
"""

import math

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mapkit import Obj, UP, mtl, png, start, write  # noqa: E402

X0, X1, Z0, Z1 = -120.0, 120.0, -420.0, 60.0
CELL = 30.0
WALL_TOP = -50.0
PATH = (-20.0, 20.0)
STREAM = (-230.0, -200.0)      # z span of the stream across the meadow
EXIT = (-400.0, -370.0)        # z span of the exit patch
BEACH = 10.0                   # the sand runs from here south to the waterline
WATERLINE = 56.0
SEA = (-400.0, 400.0, 40.0, 420.0)   # the sea's surface, x and z spans
WAVE_WIDTH = 118.0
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


def walls(obj, material, sea_side=True):
    """The meadow's walls; the south one, along the waterline, only in the
    collision: the sea stays in view."""
    sides = [((X0, Z0), (X0, Z1), (1, 0, 0)), ((X1, Z0), (X1, Z1), (-1, 0, 0)), ((X0, Z0), (X1, Z0), (0, 0, 1))]
    if sea_side:
        sides.append(((X0, Z1), (X1, Z1), (0, 0, -1)))
    for a, b, inward in sides:
        obj.face(material, [(a[0], 0, a[1]), (b[0], 0, b[1]), (b[0], WALL_TOP, b[1]), (a[0], WALL_TOP, a[1])], inward)


def ground(x, z):
    if z > BEACH:
        return "m010_sand"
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


def quad(obj, material, x0, x1, z0, z1, y, repeat_u=4.0, repeat_v=1.0):
    obj.face(material, [(x0, y, z0), (x1, y, z0), (x1, y, z1), (x0, y, z1)], UP,
             uvs=[(0, 0), (repeat_u, 0), (repeat_u, repeat_v), (0, repeat_v)])


def sea_picture(x, y):
    t = 0.5 + 0.5 * math.sin(2 * math.pi * (x + 2 * y) / 32.0)
    return (int(30 + 30 * t), int(90 + 50 * t), int(170 + 60 * t))


def wave_picture(k):
    def pixel(x, y):
        crest = max(0.0, 1.0 - abs(y - 8 - 3 * k) / 6.0)
        ripple = 0.5 + 0.5 * math.sin(2 * math.pi * x / (16.0 + 4 * k))
        return tuple(int(min(255, c * (0.45 + 0.55 * crest) + 60 * crest * ripple)) for c in (170, 205, 235))
    return pixel


def edge_picture(x, y):
    t = 0.5 + 0.5 * math.sin(2 * math.pi * y / 8.0)
    return (int(150 + 60 * t), int(140 + 50 * t), int(110 + 40 * t))


def sea(out, title):
    """The sea's surface and the beach's wave sheets, one model each."""
    write(os.path.join(out, "sea.mtl"), mtl("Materials of map 10's sea, written by map10.py.", [
        ("por_sea", (1, 1, 1), "sea.png", 0.85), ("por_nami1", (1, 1, 1), "nami01.png"),
        ("por_nami2", (1, 1, 1), "nami02.png"), ("por_nami3", (1, 1, 1), "nami03.png"),
        ("por_edge", (1, 1, 1), "nami_edge.png"),
    ]))
    png(os.path.join(out, "sea.png"), 32, 32, sea_picture)
    for k in (1, 2, 3):
        png(os.path.join(out, "nami%02d.png" % k), 32, 32, wave_picture(k))
    png(os.path.join(out, "nami_edge.png"), 32, 32, edge_picture)
    water = Obj("sea.mtl", title)
    water.object("por_mizux")
    # In cells, so that no face reaches far behind the camera.
    step = 40.0
    z = SEA[2]
    while z < SEA[3]:
        x = SEA[0]
        while x < SEA[1]:
            quad(water, "por_sea", x, x + step, z, z + step, 1.0, 1.0, 1.0)
            x += step
        z += step
    write(os.path.join(out, "por_mizux.obj"), water.text())
    # Sheets 1..3 and their foam 5..7 lie from their position southward;
    # the edge 4 stands still along the waterline.
    for k, depth, picture in ((1, 26.0, "por_nami1"), (2, 22.0, "por_nami2"), (3, 18.0, "por_nami3"),
                              (5, 5.0, "por_nami1"), (6, 4.0, "por_nami2"), (7, 3.0, "por_nami3")):
        sheet = Obj("sea.mtl", title)
        sheet.object("por_nami%d" % k)
        quad(sheet, picture, -WAVE_WIDTH, WAVE_WIDTH, 0.0, depth, -0.05)
        write(os.path.join(out, "por_nami%d.obj" % k), sheet.text())
    edge = Obj("sea.mtl", title)
    edge.object("por_nami4")
    quad(edge, "por_edge", -WAVE_WIDTH, WAVE_WIDTH, WATERLINE - 14, WATERLINE + 2, -0.03, 6.0, 1.0)
    write(os.path.join(out, "por_nami4.obj"), edge.text())


def main():
    out, title = start(10)
    write(os.path.join(out, "main_map.mtl"), mtl("Materials of map 10, written by map10.py.", [
        ("m010_grass", (0.42, 0.66, 0.32)), ("m010_path", (0.66, 0.58, 0.42)), ("m010_water", (0.28, 0.48, 0.82)),
        ("m010_bridge", (0.50, 0.34, 0.18)), ("m010_stone", (0.56, 0.56, 0.60)), ("m010_trunk", (0.40, 0.26, 0.12)),
        ("m010_leaves", (0.20, 0.45, 0.22)), ("m010_exit", (0.90, 0.80, 0.25)), ("m010_sand", (0.86, 0.78, 0.56)),
        ("m010_sea", (0.20, 0.42, 0.78)),
    ]))
    part = Obj("main_map.mtl", title)
    part.object("ground")
    floor(part, ground)
    part.object("walls")
    walls(part, "m010_stone", sea_side=False)
    part.object("bridge")
    for x in PATH:
        part.box("m010_bridge", (x - 2, -8.0, STREAM[0] - 4), (x + 2, 0.0, STREAM[1] + 4))
    part.object("trees")
    for x, z in TREES:
        part.prism("m010_trunk", (x, z), 4.0, -30.0, 0.0, sides=6)
        part.prism("m010_leaves", (x, z), 16.0, -62.0, -30.0, sides=8)
    # The sea under the effect's scrolling surface, so it shows however the
    # effect draws its own.
    part.object("sea")
    z = SEA[2]
    while z < SEA[3]:
        x = SEA[0]
        while x < SEA[1]:
            part.face("m010_sea", [(x, 1.5, z), (x + 40, 1.5, z), (x + 40, 1.5, z + 40), (x, 1.5, z + 40)], UP)
            x += 40
        z += 40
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
    sea(out, title)


if __name__ == "__main__":
    main()
