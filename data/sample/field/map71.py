#!/usr/bin/env python3
"""Writes map 71 of the sample disc, the field the wireless mode's versus and
exchange menu loads behind its pages, into OUTDIR.

    map71.py OUTDIR

Everything is in game coordinates (y grows downward): the build imports it with
--up none. One part ("main_map.obj") and its collision ("hit.obj"): a round
stone stage about the map's one entry at the origin, ringed by eight lit
posts, for the map's dim light (ambient 0.25 on black).
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mapkit import Obj, UP, mtl, start, write  # noqa: E402

RADIUS = 120.0
SIDES = 24
WALL_TOP = -40.0


def ring(r, n=SIDES):
    return [(r * math.cos(2 * math.pi * i / n), r * math.sin(2 * math.pi * i / n)) for i in range(n)]


def stage(obj, material):
    edge = ring(RADIUS)
    for i in range(SIDES):
        a, b = edge[i], edge[(i + 1) % SIDES]
        obj.face(material(i), [(0, 0, 0), (a[0], 0, a[1]), (b[0], 0, b[1])], UP)


def rim(obj, material):
    edge = ring(RADIUS)
    for i in range(SIDES):
        a, b = edge[i], edge[(i + 1) % SIDES]
        obj.face(material, [(a[0], 0, a[1]), (b[0], 0, b[1]), (b[0], WALL_TOP, b[1]), (a[0], WALL_TOP, a[1])],
                 (-(a[0] + b[0]), 0, -(a[1] + b[1])))


def main():
    out, title = start(71)
    write(os.path.join(out, "main_map.mtl"), mtl("Materials of map 71, written by map71.py.", [
        ("m071_stone", (0.85, 0.85, 0.90)), ("m071_inlay", (0.95, 0.80, 0.40)), ("m071_rim", (0.60, 0.62, 0.80)),
        ("m071_light", (1.0, 1.0, 0.85)),
    ]))
    part = Obj("main_map.mtl", title)
    part.object("stage")
    stage(part, lambda i: "m071_inlay" if i % 3 == 0 else "m071_stone")
    part.object("rim")
    rim(part, "m071_rim")
    part.object("posts")
    for x, z in ring(RADIUS - 12, 8):
        part.prism("m071_rim", (x, z), 4.0, -36.0, 0.0, sides=6)
        part.prism("m071_light", (x, z), 6.0, -44.0, -36.0, sides=6)
    write(os.path.join(out, "main_map.obj"), part.text())

    write(os.path.join(out, "collision.mtl"), mtl("Hit attributes of map 71, written by map71.py.", [
        ("TH_GROUND", (0.4, 0.6, 0.3)), ("TH_WALL", (0.6, 0.6, 0.6)),
    ]))
    hit = Obj("collision.mtl", title)
    hit.object("ground")
    stage(hit, lambda i: "TH_GROUND")
    hit.object("rim")
    rim(hit, "TH_WALL")
    write(os.path.join(out, "hit.obj"), hit.text())


if __name__ == "__main__":
    main()
