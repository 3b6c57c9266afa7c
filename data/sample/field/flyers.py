#!/usr/bin/env python3
"""Writes the sample disc's flyers as glTF 2.0 files (standard library only).

    flyers.py OUTDIR

bas_00.gltf  the small flyer: a body box, two wings on their own nodes that
             flap in its one motion "bas000";
bal_00.gltf  the neck-biter: the same build, darker, with the mouth node
             "obj4" the hanging drop is tied to; one motion "bal000";
tob_00.gltf  the flying fish: a body textured by "tob_01.png" (paletted for
             the disc), a tail and two fins on their own nodes, with fifteen
             motions "tob000" .. "tob014" that beat the tail and fins at their
             own pace; "tob_01.act" and "tob_02.act" colour its two sub-kinds.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import figures  # noqa: E402  (the glTF writer and the picture helpers)

tidy = figures.tidy


def turn(axis, degrees):
    return figures.quat_axis(axis, degrees)


def flyer(path, code, colour, parts, motions, picture=None, mouth=False):
    """parts: [(node, offset, box centre, box size, flap axis, flap degrees)];
    motions: [(length, beats)] with `beats` flaps over the length."""
    g = figures.Gltf()
    body = g.material(code + "_body", colour, picture)
    root = g.node({"name": "Bip01"}, root=True)
    index = {}
    for name, offset, centre, size, _, _ in parts:
        mesh = figures.mesh_of(g, [(body, centre, size)], code + "_" + name)
        index[name] = g.node({"name": name, "translation": [tidy(v) for v in offset], "mesh": mesh})
        g.doc["nodes"][root].setdefault("children", []).append(index[name])
    if mouth:
        index["obj4"] = g.node({"name": "obj4", "translation": [0.0, 0.0, -3.0]})
        g.doc["nodes"][root].setdefault("children", []).append(index["obj4"])
    if picture:
        # Box faces get the whole picture.
        for m in g.doc["meshes"]:
            for prim in m["primitives"]:
                count = g.doc["accessors"][prim["attributes"]["POSITION"]]["count"]
                prim["attributes"]["TEXCOORD_0"] = g.accessor(
                    "VEC2", [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)] * (count // 4), 34962)
    animations = []
    for n, (length, beats) in enumerate(motions):
        keys = 9
        times = [tidy(length * k / (keys - 1)) for k in range(keys)]
        time_acc = g.accessor("SCALAR", times, minmax=True)
        samplers, channels = [], []
        for name, _, _, _, axis, degrees in parts:
            values = [tuple(tidy(v) for v in turn(axis, degrees * math.sin(2 * math.pi * beats * k / (keys - 1))))
                      for k in range(keys)]
            samplers.append({"input": time_acc, "output": g.accessor("VEC4", values), "interpolation": "LINEAR"})
            channels.append({"sampler": len(samplers) - 1, "target": {"node": index[name], "path": "rotation"}})
        animations.append({"name": "%s%03d" % (code, n), "samplers": samplers, "channels": channels})
    g.doc["animations"] = animations
    figures.write(path, g.text())


X, Y, Z = (1, 0, 0), (0, 1, 0), (0, 0, 1)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: flyers.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    wings = [("body", (0, 0, 0), (0, 0, 0), (3, 3, 5), X, 0.0),
             ("wingL", (1.5, 0, 0), (4, 0, 0), (8, 0.5, 4), Z, 35.0),
             ("wingR", (-1.5, 0, 0), (-4, 0, 0), (8, 0.5, 4), Z, -35.0)]
    # The wings beat twice per loop; the loop lasts 1.6 of the motion's units.
    flyer(os.path.join(out, "bas_00.gltf"), "bas", (0.55, 0.35, 0.65, 1.0), wings, [(1.6, 2)])
    flyer(os.path.join(out, "bal_00.gltf"), "bal", (0.45, 0.15, 0.2, 1.0), wings, [(1.6, 2)], mouth=True)
    fish = [("body", (0, 0, 0), (0, 0, 0), (3, 4, 10), X, 0.0),
            ("tail", (0, 0, 5), (0, 0, 3), (0.6, 4, 6), Y, 30.0),
            ("finL", (1.5, 0, -1), (3, 0, 0), (6, 0.4, 3), Z, 25.0),
            ("finR", (-1.5, 0, -1), (-3, 0, 0), (6, 0.4, 3), Z, -25.0)]
    # The leaps, dashes and falls are short; the swim and the flight loop.
    lengths = [(1.0, 2), (0.8, 1), (1.2, 1), (0.8, 1), (0.8, 1), (0.8, 1), (1.0, 3), (0.6, 1),
               (0.5, 2), (1.4, 2), (1.0, 1), (1.0, 1), (0.5, 1), (0.8, 4), (0.6, 1)]
    flyer(os.path.join(out, "tob_00.gltf"), "tob", (1.0, 1.0, 1.0, 1.0), fish, lengths, picture="tob_01.png")
    figures.png(os.path.join(out, "tob_01.png"), 16, 16,
                lambda x, y: (210, 210, 210) if (x + y) // 4 % 2 else (110, 110, 110))
    figures.act(os.path.join(out, "tob_01.act"), (70, 110, 170))
    figures.act(os.path.join(out, "tob_02.act"), (190, 120, 60))


if __name__ == "__main__":
    main()
