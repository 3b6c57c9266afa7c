#!/usr/bin/env python3
"""Writes map 0 of the sample disc as OBJ and MTL text into m000/.

Run by hand after changing this script; its output is committed. Everything is
in game coordinates (y grows downward), so the build imports it with --up none.
Heights below are from the floor; the file lifts them by GROUND, so the floor
lies at entry 0's height and a player placed there stands on it. Faces wind counter-clockwise about their outward
normal (right-hand rule), which is the side that is drawn and that collides.

The area: a walled field around entry 0 at (70.57, -0.16, 526.71). Straight
ahead along the entry's yaw (-0.70) lies open floor up to the map-change volume
200 units away; to the west the floor rises as a slope behind a battle barrier;
a puddle and a shaded corner lie off that line; a gate with two doors leads
south into a small alcove.
"""

import math
import os

from mapkit import cross, dot, num, sub, unit, write

ENTRY = (70.57, -0.16, 526.71)
GROUND = ENTRY[1]
YAW = -0.70
# The direction a yaw faces: yaw = -pi/2 - atan2(z, x).
AHEAD = (math.cos(-math.pi / 2 - YAW), math.sin(-math.pi / 2 - YAW))

X0, X1, Z0, Z1 = -100.0, 325.0, 275.0, 700.0   # the walled area
CELL = 25.0
SLOPE_X = -25.0            # west of this the floor rises ...
SLOPE_TOP = -20.0          # ... to this height at the west wall
WALL_TOP = -60.0
GATE = (25.0, 75.0)        # the gate's opening in the south wall
ALCOVE_Z = 225.0
PUDDLE = (150.0, 225.0, 575.0, 650.0)
SHADOW = (0.0, 75.0, 300.0, 375.0)
BARRIER_X = -60.0


def height(x):
    if x >= SLOPE_X:
        return 0.0
    return SLOPE_TOP * (SLOPE_X - x) / (SLOPE_X - X0)










class Obj:
    """One OBJ file: objects of faces, each face in one material."""

    def __init__(self, mtl):
        self.mtl = mtl
        self.objects = []

    def object(self, name):
        self.objects.append((name, []))

    def face(self, material, corners, outward, both=False):
        """A flat polygon, wound so that its normal points along outward."""
        n = cross(sub(corners[1], corners[0]), sub(corners[2], corners[0]))
        if dot(n, outward) < 0:
            corners = list(reversed(corners))
            n = (-n[0], -n[1], -n[2])
        self.objects[-1][1].append((material, list(corners), unit(n)))
        if both:
            back = list(reversed(corners))
            self.objects[-1][1].append((material, back, (-unit(n)[0], -unit(n)[1], -unit(n)[2])))

    def box(self, material, lo, hi):
        (x0, y0, z0), (x1, y1, z1) = lo, hi
        self.face(material, [(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)], (0, -1, 0) if y0 < y1 else (0, 1, 0))
        self.face(material, [(x0, y1, z0), (x1, y1, z0), (x1, y1, z1), (x0, y1, z1)], (0, 1, 0) if y0 < y1 else (0, -1, 0))
        self.face(material, [(x0, y0, z0), (x0, y1, z0), (x0, y1, z1), (x0, y0, z1)], (-1, 0, 0))
        self.face(material, [(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)], (1, 0, 0))
        self.face(material, [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0)], (0, 0, -1))
        self.face(material, [(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)], (0, 0, 1))

    def text(self):
        out = ["# Map 0 of the sample disc, written by map0.py (game coordinates, y down).",
               "mtllib %s" % self.mtl]
        v = vn = 0
        for name, faces in self.objects:
            out.append("o %s" % name)
            current = None
            for material, corners, n in faces:
                if material != current:
                    out.append("usemtl %s" % material)
                    current = material
                for c in corners:
                    out.append("v %s %s %s" % (num(c[0]), num(c[1] + GROUND), num(c[2])))
                out.append("vn %s %s %s" % tuple(num(a) for a in n))
                vn += 1
                out.append("f " + " ".join("%d//%d" % (v + 1 + i, vn) for i in range(len(corners))))
                v += len(corners)
        return "\n".join(out) + "\n"




def mtl(materials):
    out = ["# Materials of map 0, written by map0.py."]
    for name, colour in materials:
        out += ["newmtl %s" % name, "Kd %s %s %s" % tuple(num(c) for c in colour), ""]
    return "\n".join(out)


def up(): return (0, -1, 0)


def floor_cells(obj, material_of):
    """The floor as a grid of cells, each in the material material_of gives it."""
    nx, nz = int((X1 - X0) / CELL), int((Z1 - Z0) / CELL)
    for i in range(nx):
        for k in range(nz):
            x0, z0 = X0 + i * CELL, Z0 + k * CELL
            x1, z1 = x0 + CELL, z0 + CELL
            corners = [(x0, height(x0), z0), (x1, height(x1), z0), (x1, height(x1), z1), (x0, height(x0), z1)]
            obj.face(material_of(x0 + CELL / 2, z0 + CELL / 2), corners, up())
    # The alcove behind the gate.
    obj.face(material_of(None, None), [(GATE[0], 0, ALCOVE_Z), (GATE[1], 0, ALCOVE_Z), (GATE[1], 0, Z0), (GATE[0], 0, Z0)], up())


def inside(rect, x, z):
    return x is not None and rect[0] <= x <= rect[1] and rect[2] <= z <= rect[3]


def wall(obj, material, a, b, inward):
    """A wall from floor point a to floor point b, up to WALL_TOP, facing inward.
    A wall across the foot of the slope is split there, so that its foot
    follows the floor instead of leaving a gap above the flat part."""
    lo, hi = min(a[0], b[0]), max(a[0], b[0])
    if lo < SLOPE_X < hi:
        t = (SLOPE_X - a[0]) / (b[0] - a[0])
        m = (SLOPE_X, a[1] + (b[1] - a[1]) * t)
        wall(obj, material, a, m, inward)
        wall(obj, material, m, b, inward)
        return
    corners = [(a[0], height(a[0]), a[1]), (b[0], height(b[0]), b[1]), (b[0], WALL_TOP, b[1]), (a[0], WALL_TOP, a[1])]
    obj.face(material, corners, inward)


def walls(obj, material):
    wall(obj, material, (X0, Z0), (X0, Z1), (1, 0, 0))
    wall(obj, material, (X1, Z0), (X1, Z1), (-1, 0, 0))
    wall(obj, material, (X0, Z1), (X1, Z1), (0, 0, -1))
    wall(obj, material, (X0, Z0), (GATE[0], Z0), (0, 0, 1))
    wall(obj, material, (GATE[1], Z0), (X1, Z0), (0, 0, 1))
    # The alcove's three walls.
    wall(obj, material, (GATE[0], ALCOVE_Z), (GATE[0], Z0), (1, 0, 0))
    wall(obj, material, (GATE[1], ALCOVE_Z), (GATE[1], Z0), (-1, 0, 0))
    wall(obj, material, (GATE[0], ALCOVE_Z), (GATE[1], ALCOVE_Z), (0, 0, 1))


def door_boxes(side, open_):
    """A door leaf: closed it fills half the gate, open it stands against the wall inside."""
    mid = (GATE[0] + GATE[1]) / 2
    hinge = GATE[0] if side == "L" else GATE[1]
    if not open_:
        x0, x1 = (GATE[0], mid) if side == "L" else (mid, GATE[1])
        return (x0, -50.0, Z0 - 2), (x1, 0.0, Z0 + 2)
    x0, x1 = (hinge, hinge + 4) if side == "L" else (hinge - 4, hinge)
    return (x0, -50.0, Z0 + 2), (x1, 0.0, Z0 + 2 + (mid - GATE[0]))


def ahead(d):
    return (ENTRY[0] + AHEAD[0] * d, ENTRY[2] + AHEAD[1] * d)


def mapchange_volume(obj, material):
    """A volume across the path, 180 to 220 units ahead and 60 wide: its floor and
    its sides, solid from both sides so that stepping in or out of it touches it."""
    side = (-AHEAD[1], AHEAD[0])
    corners = []
    for d, s in ((180, -30), (220, -30), (220, 30), (180, 30)):
        p = ahead(d)
        corners.append((p[0] + side[0] * s, p[1] + side[1] * s))
    top = -30.0
    obj.face(material, [(x, -0.05, z) for x, z in corners], up())
    for i in range(4):
        a, b = corners[i], corners[(i + 1) % 4]
        obj.face(material, [(a[0], 0, a[1]), (b[0], 0, b[1]), (b[0], top, b[1]), (a[0], top, a[1])], (1, 0, 0), both=True)




def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "m000")
    os.makedirs(out, exist_ok=True)

    # The drawn map, in four parts. Preset 2 stays on models named main_map.
    write(os.path.join(out, "main_map.mtl"), mtl([
        ("m000_grass", (0.36, 0.62, 0.30)), ("m000_slope", (0.58, 0.52, 0.40)),
        ("m000_puddle", (0.30, 0.45, 0.80)), ("m000_stone", (0.55, 0.55, 0.58)),
        ("m000_wood", (0.45, 0.28, 0.14)), ("m000_gate", (0.40, 0.40, 0.44)),
        ("m000_exit", (0.90, 0.80, 0.25)), ("m000_canopy", (0.22, 0.20, 0.26)),
        ("m000_rock", (0.48, 0.46, 0.42)),
    ]))

    part1 = Obj("main_map.mtl")
    part1.object("ground")
    floor_cells(part1, lambda x, z: "m000_puddle" if inside(PUDDLE, x, z)
                else "m000_slope" if x is not None and x < SLOPE_X else "m000_grass")
    for side in ("L", "R"):
        for state, open_ in (("CLOSE", False), ("OPEN", True)):
            part1.object("mon_%s_%s" % (side, state))
            lo, hi = door_boxes(side, open_)
            part1.box("m000_wood", lo, hi)
    write(os.path.join(out, "main_map1.obj"), part1.text())

    part2 = Obj("main_map.mtl")
    part2.object("walls")
    walls(part2, "m000_stone")
    write(os.path.join(out, "main_map2.obj"), part2.text())

    part3 = Obj("main_map.mtl")
    part3.object("gate")
    part3.box("m000_gate", (GATE[0] - 8, -64.0, Z0 - 6), (GATE[0], 0.0, Z0 + 6))
    part3.box("m000_gate", (GATE[1], -64.0, Z0 - 6), (GATE[1] + 8, 0.0, Z0 + 6))
    part3.box("m000_gate", (GATE[0] - 8, -72.0, Z0 - 6), (GATE[1] + 8, -64.0, Z0 + 6))
    part3.object("exit_marker")
    side = (-AHEAD[1], AHEAD[0])
    marker = []
    for d, s in ((180, -30), (220, -30), (220, 30), (180, 30)):
        p = ahead(d)
        marker.append((p[0] + side[0] * s, -0.1, p[1] + side[1] * s))
    part3.face("m000_exit", marker, up())
    write(os.path.join(out, "main_map3.obj"), part3.text())

    part4 = Obj("main_map.mtl")
    part4.object("canopy")
    x0, x1, z0, z1 = SHADOW
    for px, pz in ((x0, z0), (x1 - 4, z0), (x0, z1 - 4), (x1 - 4, z1 - 4)):
        part4.box("m000_wood", (px, -40.0, pz), (px + 4, 0.0, pz + 4))
    part4.box("m000_canopy", (x0 - 5, -44.0, z0 - 5), (x1 + 5, -40.0, z1 + 5))
    part4.object("rocks")
    for cx, cz, r in ((290.0, 660.0, 12.0), (-10.0, 670.0, 9.0), (300.0, 300.0, 10.0)):
        part4.box("m000_rock", (cx - r, -r * 1.4, cz - r), (cx + r, 0.0, cz + r))
    write(os.path.join(out, "main_map4.obj"), part4.text())

    # The map's collision and the gimmick collisions: materials name the hit attributes.
    write(os.path.join(out, "collision.mtl"), mtl([
        ("TH_GROUND", (0.4, 0.6, 0.3)), ("TH_WALL", (0.6, 0.6, 0.6)), ("TH_PUDDLE", (0.3, 0.4, 0.8)),
        ("TH_MAPCHANGE", (0.9, 0.8, 0.2)), ("TH_SHADOW", (0.2, 0.2, 0.2)),
    ]))
    hit = Obj("collision.mtl")
    hit.object("ground")
    floor_cells(hit, lambda x, z: "TH_PUDDLE" if inside(PUDDLE, x, z) else "TH_GROUND")
    hit.object("walls")
    walls(hit, "TH_WALL")
    hit.box("TH_WALL", (GATE[0] - 8, -64.0, Z0 - 6), (GATE[0], 0.0, Z0 + 6))
    hit.box("TH_WALL", (GATE[1], -64.0, Z0 - 6), (GATE[1] + 8, 0.0, Z0 + 6))
    hit.object("mapchange")
    mapchange_volume(hit, "TH_MAPCHANGE")
    hit.object("shadow")
    hit.face("TH_SHADOW", [(x0, -0.05, z0), (x1, -0.05, z0), (x1, -0.05, z1), (x0, -0.05, z1)], up())
    write(os.path.join(out, "main_map.obj"), hit.text())

    for name, side in (("ne2_Ltobir", "L"), ("ne2_Rtobir", "R")):
        door = Obj("collision.mtl")
        door.object(name)
        lo, hi = door_boxes(side, False)
        door.box("TH_WALL", lo, hi)
        write(os.path.join(out, name + ".obj"), door.text())

    battle = Obj("collision.mtl")
    battle.object("ne2_battle")
    battle.box("TH_WALL", (BARRIER_X - 2, WALL_TOP, Z0), (BARRIER_X + 2, 0.0, Z1))
    write(os.path.join(out, "ne2_battle.obj"), battle.text())


if __name__ == "__main__":
    main()
