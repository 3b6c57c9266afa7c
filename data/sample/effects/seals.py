#!/usr/bin/env python3
"""Writes the seal effects' models of the sample disc as OBJ and MTL text into
seals/: the large door seal (ban_jin) and its pattern (ban_jin2), the small
seal (ru_ri_jin) and the barrier's dome (tf3_baria).

Run by hand after changing this script; its output is committed. Game
coordinates (y grows downward), imported with --up none. The flat seals lie in
the x-y plane, facing the door; every flat face is written with both windings
so it shows from either side. Each named part is its own object: the effects
find them by these names.
"""

import math
import os

from mtlfile import write_mtl

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seals")

MATERIALS = {
    "seal_gold": (0.95, 0.78, 0.30),
    "seal_cyan": (0.35, 0.85, 0.95),
    "seal_red": (0.90, 0.25, 0.20),
    "seal_paper": (0.95, 0.92, 0.80),
    "dome_blue": (0.45, 0.65, 1.00),
}


class Obj:
    def __init__(self):
        self.lines = ["mtllib seals.mtl"]
        self.count = 0

    def part(self, name, material):
        self.lines += ["o " + name, "usemtl " + material]

    def face(self, points, both=True):
        base = self.count + 1
        for p in points:
            self.lines.append("v %.3f %.3f %.3f" % p)
        self.count += len(points)
        idx = [str(base + i) for i in range(len(points))]
        self.lines.append("f " + " ".join(idx))
        if both:
            self.lines.append("f " + " ".join(reversed(idx)))

    def annulus(self, inner, outer, segments, z=0.0):
        for i in range(segments):
            a0 = 2 * math.pi * i / segments
            a1 = 2 * math.pi * (i + 1) / segments
            self.face([(inner * math.cos(a0), inner * math.sin(a0), z), (outer * math.cos(a0), outer * math.sin(a0), z),
                       (outer * math.cos(a1), outer * math.sin(a1), z), (inner * math.cos(a1), inner * math.sin(a1), z)])

    def square(self, cx, cy, half, z=0.0):
        self.face([(cx - half, cy - half, z), (cx + half, cy - half, z), (cx + half, cy + half, z),
                   (cx - half, cy + half, z)])

    def disc(self, radius, segments, z=0.0):
        self.annulus(0.0, radius, segments, z)

    def write(self, name):
        with open(os.path.join(OUT, name + ".obj"), "w") as f:
            f.write("# Written by seals.py.\n" + "\n".join(self.lines) + "\n")


def ban_jin():
    o = Obj()
    # The four guardian doors at the corners, turning about their own axis.
    for name, (x, y) in (("door_genbu_m_3", (0, 34)), ("door_seiryu_m_3", (34, 0)),
                         ("door_suzaku_m_3", (0, -34)), ("door_byakko_m_3", (-34, 0))):
        o.part(name, "seal_red")
        o.square(x, y, 6)
    o.part("door_mahoujin_m_0", "seal_gold")
    o.annulus(40, 44, 32)
    o.part("door_mahoujin_m_1", "seal_cyan")
    o.annulus(24, 27, 24)
    o.part("door_kirin_3", "seal_gold")
    o.disc(9, 16)
    o.part("door_jyumon_4", "seal_paper")
    for i in range(12):
        a = 2 * math.pi * i / 12
        o.square(50 * math.cos(a), 50 * math.sin(a), 2.5)
    o.write("ban_jin")


def ban_jin2():
    o = Obj()
    o.part("genb_moyou", "seal_cyan")
    o.annulus(30, 32, 6, z=1.0)
    o.annulus(14, 15, 6, z=1.0)
    o.write("ban_jin2")


def ru_ri_jin():
    o = Obj()
    o.part("door_mahoujin", "seal_gold")
    o.annulus(8, 10, 24)
    o.part("door_fuda", "seal_paper")
    for i in range(4):
        a = 2 * math.pi * i / 4 + math.pi / 4
        o.square(13 * math.cos(a), 13 * math.sin(a), 1.5)
    o.write("ru_ri_jin")


def tf3_baria():
    o = Obj()
    o.part("baria", "dome_blue")
    radius, segments, rings = 45.0, 24, 8
    def at(ring, seg):
        # Ring 0 is the rim on the floor, the last the top (negative y).
        t = (math.pi / 2) * ring / rings
        a = 2 * math.pi * seg / segments
        r = radius * math.cos(t)
        return (r * math.cos(a), -radius * math.sin(t), r * math.sin(a))
    for ring in range(rings):
        for seg in range(segments):
            o.face([at(ring, seg), at(ring, seg + 1), at(ring + 1, seg + 1), at(ring + 1, seg)])
    o.write("tf3_baria")


def main():
    write_mtl(OUT, "seals.mtl", "Materials of the seal effects, written by seals.py.", MATERIALS)
    ban_jin()
    ban_jin2()
    ru_ri_jin()
    tf3_baria()


if __name__ == "__main__":
    main()
