#!/usr/bin/env python3
"""Writes the sample disc's breakables, the item chest and the items' pickup
models into OUTDIR (the resident pack holds them, so every map has them).

    gimmicks.py OUTDIR [--list]

Each object has its own MTL (a model holds every material its MTL names).
In game coordinates (y grows downward, the feet at y 0): the build imports
them with --up none. --list prints the names of the files it writes, one a
line, for the build to know them before they exist.

For each breakable base in BREAKABLES:
  <base>_x.obj    the whole object, one node
  <base>_x.hit.obj  its collision, the object's box ("TH_WALL")
  <base>_a.obj ..   its fragments in the gimmick maker's order, each a piece
                  of the whole in the same place, so the pieces fly from where
                  they stood
xx_goukaba_x.gltf the chest: body "xx_goukaba_x" and its lid
                  "xx_1goukaba_x", pivoted on the hinge along the back edge
<item>_00.obj     the pickups the chests and the drops show, one per name
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import figures  # noqa: E402
from mapkit import Obj, mtl, write  # noqa: E402

# base, fragments, colour, shape, (width, height, depth).
BREAKABLES = (
    ("ha_oobin", 8, (0.70, 0.48, 0.30), "vase", (7.0, 10.0, 7.0)),
    ("ha_sakebin", 3, (0.85, 0.82, 0.70), "vase", (1.4, 2.4, 1.4)),
    ("ha_hanatub", 4, (0.55, 0.40, 0.28), "tub", (8.0, 5.0, 8.0)),
    ("ha_kibako", 11, (0.62, 0.44, 0.24), "box", (8.0, 7.0, 8.0)),
    ("ha_goukaba", 7, (0.60, 0.20, 0.16), "box", (9.0, 6.0, 6.0)),
    ("ha_taru", 8, (0.52, 0.34, 0.18), "barrel", (7.0, 9.0, 7.0)),
    ("ha_tuboo", 10, (0.45, 0.50, 0.62), "vase", (6.0, 8.0, 6.0)),
)

# The pickup models by name, with their colour and shape.
PICKUPS = (
    ("heal_00", (0.9, 0.3, 0.3), "bottle"), ("gogyou_00", (0.9, 0.9, 0.3), "gem"),
    ("grass_00", (0.3, 0.8, 0.3), "leaf"), ("honey_00", (0.95, 0.7, 0.2), "bottle"),
    ("powder_00", (0.9, 0.9, 0.9), "bag"), ("snake_00", (0.4, 0.6, 0.3), "bottle"),
    ("boost_00", (0.9, 0.5, 0.1), "bottle"), ("water_00", (0.3, 0.5, 0.95), "bottle"),
    ("bomb_00", (0.2, 0.2, 0.25), "gem"), ("amulet_00", (0.8, 0.3, 0.8), "leaf"),
    ("time_00", (0.6, 0.8, 0.9), "gem"), ("neck_00", (0.9, 0.8, 0.4), "ring"),
    ("hair_00", (0.9, 0.5, 0.7), "ring"), ("leg_ring_00", (0.7, 0.7, 0.8), "ring"),
    ("ear_00", (0.9, 0.8, 0.4), "gem"), ("bracelet_00", (0.8, 0.6, 0.3), "ring"),
    ("ring_00", (0.95, 0.85, 0.3), "ring"), ("s_sword_00", (0.8, 0.8, 0.9), "blade"),
    ("sema_00", (0.6, 0.4, 0.9), "gem"), ("sun_00", (1.0, 0.6, 0.2), "gem"),
    ("moon_00", (0.8, 0.85, 1.0), "gem"), ("sword_00", (0.75, 0.78, 0.86), "blade"),
    ("kenfu_00", (0.9, 0.85, 0.7), "scroll"), ("bugei_00", (0.7, 0.85, 0.9), "scroll"),
    ("taichi_00", (0.6, 0.6, 0.65), "blade"), ("tetsu_00", (0.5, 0.5, 0.55), "bag"),
)


def mtl_name(base):
    """Each object its own materials: a model holds every material its MTL names."""
    return base + ".mtl"


def letters(n):
    return [chr(ord("a") + i) for i in range(n)]


def body_boxes(shape, size):
    """The object as boxes (lo, hi) in its own space, feet at y 0."""
    w, h, d = size
    hw, hd = w / 2, d / 2
    if shape == "box":
        return [((-hw, -h, -hd), (hw, 0, hd))]
    if shape == "tub":
        return [((-hw, -h * 0.2, -hd), (hw, 0, hd)), ((-hw, -h, -hd), (hw, -h * 0.2, hd))]
    if shape == "barrel":
        return [((-hw * 0.85, -h * 0.15, -hd * 0.85), (hw * 0.85, 0, hd * 0.85)),
                ((-hw, -h * 0.85, -hd), (hw, -h * 0.15, hd)),
                ((-hw * 0.85, -h, -hd * 0.85), (hw * 0.85, -h * 0.85, hd * 0.85))]
    # A vase: a wide belly, a narrow neck and a lip.
    return [((-hw * 0.6, -h * 0.1, -hd * 0.6), (hw * 0.6, 0, hd * 0.6)),
            ((-hw, -h * 0.65, -hd), (hw, -h * 0.1, hd)),
            ((-hw * 0.35, -h * 0.9, -hd * 0.35), (hw * 0.35, -h * 0.65, hd * 0.35)),
            ((-hw * 0.5, -h, -hd * 0.5), (hw * 0.5, -h * 0.9, hd * 0.5))]


def pieces(size, n):
    """n boxes cutting the object's box: layers from the top, each cut in
    columns, so every piece lies where that part of the whole stood."""
    w, h, d = size
    layers = max(1, min(n, int(round(math.sqrt(n)))))
    out = []
    left = n
    for layer in range(layers):
        count = left // (layers - layer)
        left -= count
        y0, y1 = -h + h * layer / layers, -h + h * (layer + 1) / layers
        for k in range(count):
            x0, x1 = -w / 2 + w * k / count, -w / 2 + w * (k + 1) / count
            out.append(((x0, y0, -d / 2), (x1, y1, d / 2)))
    return out


def breakable_files(out, base, count, colour, shape, size):
    title = "The breakable %s of the sample disc, written by gimmicks.py." % base
    write(os.path.join(out, mtl_name(base)), mtl(title, [(base, colour), ("TH_WALL", (0.6, 0.6, 0.6))]))
    whole = Obj(mtl_name(base), title)
    whole.object(base + "_x")
    for lo, hi in body_boxes(shape, size):
        whole.box(base, lo, hi)
    write(os.path.join(out, base + "_x.obj"), whole.text())
    hit = Obj(mtl_name(base), title)
    hit.object(base + "_x")
    w, h, d = size
    hit.box("TH_WALL", (-w / 2, -h, -d / 2), (w / 2, 0, d / 2))
    write(os.path.join(out, base + "_x.hit.obj"), hit.text())
    for letter, (lo, hi) in zip(letters(count), pieces(size, count)):
        piece = Obj(mtl_name(base), title)
        piece.object("%s_%s" % (base, letter))
        piece.box(base, lo, hi)
        write(os.path.join(out, "%s_%s.obj" % (base, letter)), piece.text())


def chest(path):
    g = figures.Gltf()
    wood = g.material("xx_goukaba", (0.62, 0.22, 0.14, 1.0))
    gold = g.material("xx_goukaba_gold", (0.95, 0.78, 0.30, 1.0))
    w, h, d = 10.0, 6.0, 7.0
    # glTF is read with --up none: y grows downward here too.
    body = figures.mesh_of(g, [(wood, (0, -h / 2, 0), (w, h, d)), (gold, (0, -h / 2, -d / 2 - 0.2), (1.6, 2.0, 0.4))],
                           "xx_goukaba_x")
    lid = figures.mesh_of(g, [(wood, (0, -1.2, -d / 2), (w + 0.4, 2.4, d + 0.4)),
                              (gold, (0, -0.6, -d - 0.4), (1.6, 1.2, 0.4))], "xx_1goukaba_x")
    g.node({"name": "xx_goukaba_x", "mesh": body, "children": [1]}, root=True)
    # The hinge: the back top edge; the lid reaches forward (-z) from it.
    g.node({"name": "xx_1goukaba_x", "mesh": lid, "translation": [0, -h, d / 2]})
    write(path, g.text())


def pickup(out, name, colour, shape):
    title = "The pickup %s of the sample disc, written by gimmicks.py." % name
    write(os.path.join(out, mtl_name(name)), mtl(title, [(name, colour)]))
    obj = Obj(mtl_name(name), title)
    obj.object(name)
    if shape == "bottle":
        obj.box(name, (-3, -8, -3), (3, 0, 3))
        obj.box(name, (-1.2, -12, -1.2), (1.2, -8, 1.2))
    elif shape == "ring":
        for lo, hi in (((-6, -2, -6), (6, 0, -4)), ((-6, -2, 4), (6, 0, 6)), ((-6, -2, -4), (-4, 0, 4)),
                       ((4, -2, -4), (6, 0, 4))):
            obj.box(name, lo, hi)
    elif shape == "blade":
        obj.box(name, (-1, -2, -14), (1, 0, 6))
        obj.box(name, (-4, -2, 6), (4, 0, 8))
    elif shape == "scroll":
        obj.box(name, (-7, -4, -2), (7, 0, 2))
    elif shape == "bag":
        obj.box(name, (-5, -7, -5), (5, 0, 5))
        obj.box(name, (-2, -9, -2), (2, -7, 2))
    elif shape == "leaf":
        obj.box(name, (-6, -1, -3), (6, 0, 3))
        obj.box(name, (-1, -1.5, -6), (1, 0, 6))
    else:  # gem
        obj.prism(name, (0, 0), 5.0, -10.0, 0.0, sides=6)
    write(os.path.join(out, name + ".obj"), obj.text())


def names():
    out = ["xx_goukaba_x.gltf"]
    for base, count, _, _, _ in BREAKABLES:
        out += [mtl_name(base), base + "_x.obj", base + "_x.hit.obj"] + ["%s_%s.obj" % (base, c) for c in letters(count)]
    for name, _, _ in PICKUPS:
        out += [mtl_name(name), name + ".obj"]
    return out


def main():
    args = sys.argv[1:]
    if args == ["--list"]:
        print("\n".join(names()))
        return
    if len(args) != 1:
        sys.exit("usage: gimmicks.py OUTDIR [--list]")
    out = args[0]
    os.makedirs(out, exist_ok=True)
    for row in BREAKABLES:
        breakable_files(out, *row)
    chest(os.path.join(out, "xx_goukaba_x.gltf"))
    for row in PICKUPS:
        pickup(out, *row)


if __name__ == "__main__":
    main()
