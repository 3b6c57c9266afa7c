"""What the map generators share: OBJ and MTL text in game coordinates (y grows
downward; the build imports them with --up none) and small PNG pictures.

Faces wind counter-clockwise about their outward normal, which is the side
that is drawn and that collides.
"""

import math
import os
import sys

from figures import png  # noqa: F401  (the generators take it from here)


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def unit(v):
    n = math.sqrt(dot(v, v))
    return (v[0] / n, v[1] / n, v[2] / n)


def num(a):
    s = "%.4f" % a
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


UP = (0, -1, 0)


class Obj:
    """One OBJ file: objects of faces, each face in one material, with texture
    coordinates when a face is given them."""

    def __init__(self, mtl, title):
        self.mtl = mtl
        self.title = title
        self.objects = []

    def object(self, name):
        self.objects.append((name, []))

    def face(self, material, corners, outward, uvs=None, both=False):
        """A flat polygon, wound so that its normal points along outward."""
        n = cross(sub(corners[1], corners[0]), sub(corners[2], corners[0]))
        corners = list(corners)
        uvs = list(uvs) if uvs else None
        if dot(n, outward) < 0:
            corners.reverse()
            if uvs:
                uvs.reverse()
            n = (-n[0], -n[1], -n[2])
        n = unit(n)
        self.objects[-1][1].append((material, corners, n, uvs))
        if both:
            self.objects[-1][1].append((material, corners[::-1], (-n[0], -n[1], -n[2]), uvs[::-1] if uvs else None))

    def box(self, material, lo, hi):
        """An axis-aligned box, every face outward."""
        (x0, y0, z0), (x1, y1, z1) = lo, hi
        self.face(material, [(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)], (0, -1, 0))
        self.face(material, [(x0, y1, z0), (x1, y1, z0), (x1, y1, z1), (x0, y1, z1)], (0, 1, 0))
        self.face(material, [(x0, y0, z0), (x0, y1, z0), (x0, y1, z1), (x0, y0, z1)], (-1, 0, 0))
        self.face(material, [(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)], (1, 0, 0))
        self.face(material, [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0)], (0, 0, -1))
        self.face(material, [(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)], (0, 0, 1))

    def prism(self, material, centre, radius, top, bottom, sides=8, phase=0.0):
        """An upright prism about centre (x, z) from y top to y bottom (top < bottom)."""
        cx, cz = centre
        ring = [(cx + radius * math.cos(phase + 2 * math.pi * i / sides),
                 cz + radius * math.sin(phase + 2 * math.pi * i / sides)) for i in range(sides)]
        self.face(material, [(x, top, z) for x, z in ring], UP)
        for i in range(sides):
            a, b = ring[i], ring[(i + 1) % sides]
            out = ((a[0] + b[0]) / 2 - cx, 0, (a[1] + b[1]) / 2 - cz)
            self.face(material, [(a[0], bottom, a[1]), (b[0], bottom, b[1]), (b[0], top, b[1]), (a[0], top, a[1])],
                      out)

    def text(self):
        out = ["# %s" % self.title, "mtllib %s" % self.mtl]
        v = vn = vt = 0
        for name, faces in self.objects:
            out.append("o %s" % name)
            current = None
            for material, corners, n, uvs in faces:
                if material != current:
                    out.append("usemtl %s" % material)
                    current = material
                for c in corners:
                    out.append("v %s %s %s" % (num(c[0]), num(c[1]), num(c[2])))
                out.append("vn %s %s %s" % tuple(num(a) for a in n))
                vn += 1
                if uvs:
                    for uv in uvs:
                        out.append("vt %s %s" % (num(uv[0]), num(uv[1])))
                    out.append("f " + " ".join("%d/%d/%d" % (v + 1 + i, vt + 1 + i, vn) for i in range(len(corners))))
                    vt += len(uvs)
                else:
                    out.append("f " + " ".join("%d//%d" % (v + 1 + i, vn) for i in range(len(corners))))
                v += len(corners)
        return "\n".join(out) + "\n"


def mtl(title, materials):
    """materials: (name, colour), (name, colour, picture file beside the MTL)
    or (name, colour, picture or None, opacity)."""
    out = ["# %s" % title]
    for m in materials:
        out += ["newmtl %s" % m[0], "Kd %s %s %s" % tuple(num(c) for c in m[1])]
        if len(m) > 2 and m[2]:
            out.append("map_Kd %s" % m[2])
        if len(m) > 3:
            out.append("d %s" % num(m[3]))
        out.append("")
    return "\n".join(out)


def start(number):
    """Map `number`'s generator's output folder (its one argument), made if
    need be, and the title its OBJ files carry."""
    script = "map%d.py" % number
    if len(sys.argv) != 2:
        sys.exit("usage: %s OUTDIR" % script)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    return out, "Map %d of the sample disc, written by %s (game coordinates, y down)." % (number, script)


def write(path, text):
    with open(path, "w", newline="\n") as f:
        f.write(text)
