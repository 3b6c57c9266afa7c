#!/usr/bin/env python3
"""Writes the sample disc's fire bird as glTF 2.0 files (standard library only).

    suz.py OUTDIR

suz_00.gltf      the bird: a box body with head, two wings (fore arm and hand),
                 two feet and a fanned tail of three feather chains ("Bip ponny
                 A1".."A4", "B1".."B6", "C1".."C6"), skinned, the tail boxes in
                 the material "Material0002" textured by "suz_hane_fire.png",
                 with 30 still motions "suz000" .. "suz029";
suz_shadow.gltf  its shadow: the same skeleton and boxes in one plain colour;
suz_hane_fire.png  the fire feathers' picture, made paletted for the disc.

The skeleton is built as the figures' (figures.py): z-up below "ROOTNODE".
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import figures  # noqa: E402


def chain(prefix, count, parent, offset, step):
    bones = []
    for i in range(1, count + 1):
        name = "%s%d" % (prefix, i)
        bones.append((name, parent, offset if i == 1 else step, ((0, step[1] / 2, 0), (4, 8, 1.2))))
        parent = name
    return bones


SUZ_BONES = [
    ("ROOTNODE", None, (0, 0, 0), None),
    ("Bip01", "ROOTNODE", (0, 0, 40), ((0, 0, 0), (16, 30, 14))),
    ("Bip01 Head", "Bip01", (0, 18, 8), ((0, 4, 0), (8, 10, 8))),
    ("Bip01 R ForeArm", "Bip01", (-8, 0, 4), ((-10, 0, 0), (20, 8, 2))),
    ("Bip01 R Hand", "Bip01 R ForeArm", (-20, 0, 0), ((-10, 0, 0), (20, 6, 2))),
    ("Bip01 L ForeArm", "Bip01", (8, 0, 4), ((10, 0, 0), (20, 8, 2))),
    ("Bip01 L Hand", "Bip01 L ForeArm", (20, 0, 0), ((10, 0, 0), (20, 6, 2))),
    ("Bip01 R Foot", "Bip01", (-5, 0, -18), ((0, 0, -3), (3, 3, 6))),
    ("Bip01 L Foot", "Bip01", (5, 0, -18), ((0, 0, -3), (3, 3, 6))),
    # A face bone without a box: the figure writer then gives the tail
    # ("Bip ponny") boxes a material of their own.
    ("F_beak", "Bip01 Head", (0, 6, 0), None),
] + chain("Bip ponny A", 4, "Bip01", (0, -15, 0), (0, -8, 0)) \
  + chain("Bip ponny B", 6, "Bip01", (-5, -15, 0), (-1, -8, 0)) \
  + chain("Bip ponny C", 6, "Bip01", (5, -15, 0), (1, -8, 0))


def rename_tail_material(path, picture):
    """The tail's material becomes the fire material with its picture."""
    with open(path) as f:
        doc = json.load(f)
    for m in doc["materials"]:
        if m["name"] == "suz_hair":
            m["name"] = "Material0002"
            doc.setdefault("images", []).append({"uri": picture})
            doc.setdefault("textures", []).append({"source": len(doc["images"]) - 1})
            m["pbrMetallicRoughness"]["baseColorTexture"] = {"index": len(doc["textures"]) - 1}
            m["pbrMetallicRoughness"]["baseColorFactor"] = [1.0, 1.0, 1.0, 1.0]
    figures.write(path, json.dumps(doc, indent=1, separators=(",", ": ")) + "\n")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: suz.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    # Flame stripes: the colour table fades them.
    figures.png(os.path.join(out, "suz_hane_fire.png"), 16, 16,
                lambda x, y: (250, 200, 60) if (y // 4) % 2 else (240, 90, 20))
    still = 0
    bird = os.path.join(out, "suz_00.gltf")
    figures.hero(bird, "suz", (0.85, 0.35, 0.15, 1.0), bones=SUZ_BONES, numbers=[still] * 30,
                 root_rotation=figures.ROOT_ROTATION)
    rename_tail_material(bird, "suz_hane_fire.png")
    figures.hero(os.path.join(out, "suz_shadow.gltf"), "suz_shadow", (1.0, 1.0, 1.0, 1.0), bones=SUZ_BONES,
                 numbers=[], root_rotation=figures.ROOT_ROTATION)


if __name__ == "__main__":
    main()
