#!/usr/bin/env python3
"""Writes map 29 of the sample disc, the element beast's arena, into OUTDIR.

    map29.py OUTDIR

Everything is in game coordinates (y grows downward): the build imports it with
--up none. The floor lies at y = FLOOR, the height the beast keeps its ribbons
and pillars above on this map.

The room: a walled hall around the beast's home at HOME; the entry (the origin,
facing -z) lies 150 south of it. Twenty stone pillars stand on a ring about
HOME; their collision ("ban_mainx.vtc", a closed wall along the ring) holds the
player inside until the beast falls (defeat flag 467). South of the ring a
two-leaf door ("ck3_door.vtc", nodes doorL and doorR) closes an alcove whose
floor is the map's exit.

main_map1.obj  part 0, the hall as it looks before the fight: floor, walls, door
main_map2.gltf part 1, the five barrier orbs: root "ban_main2", then nodes 1..5
               "orb_sei", "orb_suz", "orb_kir", "orb_bya", "orb_gen" whose
               translations are the barrier parts' positions
main_map3.obj  part 2, the arena's dark floor and the orbs' pedestals
ban_main3.obj  part 3, the glowing circle on the arena floor in "Material0001",
               textured by ban_glow.png (its layer 0 scrolls)
ban_main4.obj  part 4, the ring of pillars
main_map.obj   the map's collision: floor, walls, the exit patch
ck3_door.obj   the door's collision, gone once flag 364 opens it
ban_mainx.obj  the pillars' collision
kyu.gltf       the barrier's crystal, textured by kyuu1.png; kyuu2..5.png are
               the other parts' crystal pictures
ken_14.gltf .. ken_18.gltf  the five swords the barrier parts hold
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import figures  # noqa: E402
from mapkit import Obj, UP, mtl, png, start, write  # noqa: E402

FLOOR = 19.11
HOME = (0.0, -150.0)
RING = 215.0               # the pillars' ring about HOME
PILLARS = 20
PILLAR_TOP = FLOOR - 70.0
ORB_RING = 150.0           # the barrier parts about HOME
ORB_HEIGHT = FLOOR - 14.0
X0, X1, Z0, Z1 = -260.0, 260.0, -420.0, 90.0   # the hall
DOOR = (-22.0, 22.0)       # the opening in the south wall
ALCOVE_Z = 160.0
EXIT = (120.0, 150.0)      # z span of the exit patch in the alcove
WALL_TOP = FLOOR - 110.0
# Part p's orb, its colour and its sword (the barrier's part order).
ORBS = (("orb_sei", (0.2, 0.9, 1.0), "ken_14"), ("orb_suz", (1.0, 0.35, 0.1), "ken_17"),
        ("orb_kir", (1.0, 0.9, 0.2), "ken_18"), ("orb_bya", (0.95, 0.95, 0.95), "ken_16"),
        ("orb_gen", (0.2, 0.3, 0.9), "ken_15"))


def orb_at(i):
    a = -math.pi / 2 + 2 * math.pi * i / 5
    return (HOME[0] + ORB_RING * math.cos(a), ORB_HEIGHT, HOME[1] + ORB_RING * math.sin(a))


def ring(radius, n, phase=0.0):
    return [(HOME[0] + radius * math.cos(phase + 2 * math.pi * i / n),
             HOME[1] + radius * math.sin(phase + 2 * math.pi * i / n)) for i in range(n)]


def floor(obj, material, x0, x1, z0, z1, cell=40.0):
    z = z0
    while z < z1:
        x = x0
        zn = min(z + cell, z1)
        while x < x1:
            xn = min(x + cell, x1)
            obj.face(material, [(x, FLOOR, z), (xn, FLOOR, z), (xn, FLOOR, zn), (x, FLOOR, zn)], UP)
            x = xn
        z = zn


def wall(obj, material, a, b, inward):
    obj.face(material, [(a[0], FLOOR, a[1]), (b[0], FLOOR, b[1]), (b[0], WALL_TOP, b[1]), (a[0], WALL_TOP, a[1])],
             inward)


def walls(obj, material):
    wall(obj, material, (X0, Z0), (X0, Z1), (1, 0, 0))
    wall(obj, material, (X1, Z0), (X1, Z1), (-1, 0, 0))
    wall(obj, material, (X0, Z0), (X1, Z0), (0, 0, 1))
    wall(obj, material, (X0, Z1), (DOOR[0], Z1), (0, 0, -1))
    wall(obj, material, (DOOR[1], Z1), (X1, Z1), (0, 0, -1))
    wall(obj, material, (DOOR[0], Z1), (DOOR[0], ALCOVE_Z), (1, 0, 0))
    wall(obj, material, (DOOR[1], Z1), (DOOR[1], ALCOVE_Z), (-1, 0, 0))
    wall(obj, material, (DOOR[0], ALCOVE_Z), (DOOR[1], ALCOVE_Z), (0, 0, -1))


def door_box(side):
    mid = (DOOR[0] + DOOR[1]) / 2
    x0, x1 = (DOOR[0], mid) if side == "L" else (mid, DOOR[1])
    return (x0, FLOOR - 60.0, Z1 - 3), (x1, FLOOR, Z1 + 3)


def exit_patch(obj, material, volume):
    corners = [(DOOR[0] + 2, EXIT[0]), (DOOR[1] - 2, EXIT[0]), (DOOR[1] - 2, EXIT[1]), (DOOR[0] + 2, EXIT[1])]
    obj.face(material, [(x, FLOOR - 0.05, z) for x, z in corners], UP)
    if not volume:
        return
    # Its sides too, solid from both sides, so stepping onto it touches it.
    for i in range(4):
        a, b = corners[i], corners[(i + 1) % 4]
        obj.face(material, [(a[0], FLOOR, a[1]), (b[0], FLOOR, b[1]), (b[0], FLOOR - 30, b[1]), (a[0], FLOOR - 30, a[1])],
                 (1, 0, 0), both=True)


def glow(x, y):
    """The arena circle's picture: bands that the scrolling layer moves along v."""
    t = 0.5 + 0.5 * math.sin(2 * math.pi * y / 16.0)
    edge = 0.5 + 0.5 * math.sin(2 * math.pi * x / 64.0)
    return (int(40 + 120 * t * edge), int(90 + 150 * t), int(160 + 95 * t))


def crystal_picture(colour):
    def pixel(x, y):
        shine = 1.0 - min(1.0, math.hypot(x - 10, y - 10) / 28.0)
        return tuple(int(min(255, 255 * (c * (0.5 + 0.5 * shine) + 0.3 * shine))) for c in colour)
    return pixel


def orbs(path):
    g = figures.Gltf()
    kids = []
    for name, colour, _ in ORBS:
        m = g.material(name, colour + (1.0,))
        mesh = figures.mesh_of(g, [(m, (0, 0, 0), (9, 9, 9)), (m, (0, 0, 0), (3, 16, 3))], name)
        x, y, z = orb_at(len(kids))
        kids.append(g.node({"name": name, "mesh": mesh, "translation": [x, y, z]}))
    g.node({"name": "ban_main2", "children": kids}, root=True)
    # The root must be node 0 and the orbs 1..5: the root goes first.
    nodes = g.doc["nodes"]
    g.doc["nodes"] = [nodes[-1]] + nodes[:-1]
    g.doc["nodes"][0]["children"] = [k + 1 for k in kids]
    g.doc["scenes"][0]["nodes"] = [0]
    write(path, g.text())


def crystal(path):
    g = figures.Gltf()
    m = g.material("kyuu1", (1.0, 1.0, 1.0, 1.0), "kyuu1.png")
    mesh = figures.mesh_of(g, [(m, (0, -10, 0), (8, 20, 8))], "kyu")
    # Texture coordinates: each box face the whole picture.
    prim = g.doc["meshes"][mesh]["primitives"][0]
    prim["attributes"]["TEXCOORD_0"] = g.accessor("VEC2", [(0, 0), (1, 0), (1, 1), (0, 1)] * 6, 34962)
    g.node({"name": "kyu", "mesh": mesh}, root=True)
    write(path, g.text())


def sword(path, name, colour):
    g = figures.Gltf()
    blade = g.material(name + "_blade", colour + (1.0,))
    grip = g.material(name + "_grip", (0.30, 0.18, 0.10, 1.0))
    mesh = figures.mesh_of(g, [(blade, (0, 36, 0), (3.2, 68, 0.8)), (grip, (0, 1, 0), (14, 2, 3)),
                               (grip, (0, -7, 0), (2.6, 14, 2.6))], name)
    g.node({"name": name, "mesh": mesh}, root=True)
    write(path, g.text())


def main():
    out, title = start(29)

    write(os.path.join(out, "main_map.mtl"), mtl("Materials of map 29, written by map29.py.", [
        ("m029_floor", (0.50, 0.48, 0.46)), ("m029_wall", (0.42, 0.40, 0.44)), ("m029_door", (0.45, 0.28, 0.14)),
        ("m029_exit", (0.90, 0.80, 0.25)), ("m029_arena", (0.16, 0.15, 0.22)), ("m029_stone", (0.62, 0.60, 0.56)),
        ("Material0001", (1.0, 1.0, 1.0), "ban_glow.png"),
    ]))
    png(os.path.join(out, "ban_glow.png"), 64, 64, glow)

    part0 = Obj("main_map.mtl", title)
    part0.object("hall")
    floor(part0, "m029_floor", X0, X1, Z0, Z1)
    floor(part0, "m029_floor", DOOR[0], DOOR[1], Z1, ALCOVE_Z)
    exit_patch(part0, "m029_exit", False)
    walls(part0, "m029_wall")
    for side in ("L", "R"):
        part0.object("door" + side)
        part0.box("m029_door", *door_box(side))
    write(os.path.join(out, "main_map1.obj"), part0.text())

    orbs(os.path.join(out, "main_map2.gltf"))

    part2 = Obj("main_map.mtl", title)
    part2.object("arena")
    floor(part2, "m029_arena", X0, X1, Z0, Z1)
    floor(part2, "m029_arena", DOOR[0], DOOR[1], Z1, ALCOVE_Z)
    walls(part2, "m029_wall")
    part2.object("pedestals")
    for i in range(5):
        x, _, z = orb_at(i)
        part2.prism("m029_stone", (x, z), 6.0, ORB_HEIGHT + 6, FLOOR)
    write(os.path.join(out, "main_map3.obj"), part2.text())

    part3 = Obj("main_map.mtl", title)
    part3.object("circle")
    inner, outer, n = 150.0 - 18, 150.0 + 18, 40
    for i in range(n):
        a0, a1 = 2 * math.pi * i / n, 2 * math.pi * (i + 1) / n
        pts = [(HOME[0] + r * math.cos(a), FLOOR - 0.2, HOME[1] + r * math.sin(a))
               for r, a in ((inner, a0), (outer, a0), (outer, a1), (inner, a1))]
        part3.face("Material0001", pts, UP, uvs=[(0, i / 4.0), (1, i / 4.0), (1, (i + 1) / 4.0), (0, (i + 1) / 4.0)])
    write(os.path.join(out, "ban_main3.obj"), part3.text())

    part4 = Obj("main_map.mtl", title)
    part4.object("pillars")
    for x, z in ring(RING, PILLARS):
        part4.prism("m029_stone", (x, z), 9.0, PILLAR_TOP, FLOOR, sides=6)
    write(os.path.join(out, "ban_main4.obj"), part4.text())

    # Collision: the materials name the hit attributes.
    write(os.path.join(out, "collision.mtl"), mtl("Hit attributes of map 29, written by map29.py.", [
        ("TH_GROUND", (0.4, 0.6, 0.3)), ("TH_WALL", (0.6, 0.6, 0.6)), ("TH_MAPCHANGE", (0.9, 0.8, 0.2)),
    ]))
    hit = Obj("collision.mtl", title)
    hit.object("ground")
    floor(hit, "TH_GROUND", X0, X1, Z0, Z1)
    floor(hit, "TH_GROUND", DOOR[0], DOOR[1], Z1, ALCOVE_Z)
    hit.object("walls")
    walls(hit, "TH_WALL")
    hit.object("mapchange")
    exit_patch(hit, "TH_MAPCHANGE", True)
    write(os.path.join(out, "main_map.obj"), hit.text())

    door = Obj("collision.mtl", title)
    door.object("ck3_door")
    for side in ("L", "R"):
        door.box("TH_WALL", *door_box(side))
    write(os.path.join(out, "ck3_door.obj"), door.text())

    # The pillars' ring: a closed wall facing in along the pillars' inner side,
    # and each pillar solid from outside.
    pillars = Obj("collision.mtl", title)
    pillars.object("ban_mainx")
    posts = ring(RING - 9.0, PILLARS * 2)
    for i in range(len(posts)):
        a, b = posts[i], posts[(i + 1) % len(posts)]
        inward = (HOME[0] - (a[0] + b[0]) / 2, 0, HOME[1] - (a[1] + b[1]) / 2)
        pillars.face("TH_WALL", [(a[0], FLOOR, a[1]), (b[0], FLOOR, b[1]), (b[0], PILLAR_TOP, b[1]),
                                 (a[0], PILLAR_TOP, a[1])], inward, both=True)
    write(os.path.join(out, "ban_mainx.obj"), pillars.text())

    crystal(os.path.join(out, "kyu.gltf"))
    for k, (_, colour, _) in zip((2, 1, 5, 4, 3), ORBS):
        png(os.path.join(out, "kyuu%d.png" % k), 32, 32, crystal_picture(colour))
    for name, colour, sword_name in ORBS:
        sword(os.path.join(out, sword_name + ".gltf"), sword_name, colour)


if __name__ == "__main__":
    main()
