#!/usr/bin/env python3
"""Writes the sample disc's large beasts as glTF 2.0 files, and the hovering
machine's collision mesh as an OBJ file (standard library only).

    beasts.py OUTDIR

sas_00.gltf, sas_01.gltf  the burning-tailed crawler in its two colours: a body,
              a head, six legs and a four-jointed tail, 24 still motions
              "sas000" .. "sas023" over the root "all_move";
kyo_00.gltf   the hovering machine on "Bip01": its body, legs and the two rocket
              fists, 8 still motions "kyo000" .. "kyo007";
kyo_00.obj    the machine's collision mesh: the boxes of its body and legs, in
              the model's own space, so that blows land where they touch it;
bul_00.gltf   the four-footed beast on "Bip02": body, neck, head and four feet,
              13 still motions "bul000" .. "bul012".

Every model is rigid: each node carries its own boxes. Every motion holds
the pose and lasts 0.5 seconds (motion 7 of the machine and of the beast, their
idles, 1.0). The files are y-up and face +z, as the figures are.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import figures  # noqa: E402


def sas(path, colour):
    legs = []
    for side, x in (("LH", 170), ("RH", -170)):
        for i, z in enumerate((120, 0, -120)):
            legs.append(("fire_asi_Bone_%s_%02d_smplf3" % (side, i + 1), "Bip01", (x, -60, z),
                         [((0, -30, 0), (40, 120, 40))]))
    nodes = [
        ("all_move", None, (0, 0, 0), []),
        ("Bip01", "all_move", (0, 150, 0), [((0, 0, 0), (300, 110, 400))]),
        ("body_head", "Bip01", (0, 10, 250), [((0, 0, 40), (170, 100, 140))]),
    ] + legs + [
        ("sippo_02_smplf3", "Bip01", (0, 40, -220), [((0, 20, -50), (70, 70, 110))]),
        ("sippo_03_smplf3", "sippo_02_smplf3", (0, 60, -100), [((0, 40, -20), (60, 100, 60))]),
        ("sippo_04_smplf3", "sippo_03_smplf3", (0, 100, 0), [((0, 50, 30), (50, 100, 60))]),
        ("sippo_05_smplf3", "sippo_04_smplf3", (0, 90, 60), [((0, 0, 60), (40, 40, 100))]),
    ]
    figures.rigid(path, "sas", colour, nodes, 24)


KYO_BODY = [((0, 0, 0), (160, 140, 120))]
KYO_LEG = [((0, -10, 0), (120, 60, 100))]


def kyo(path):
    nodes = [
        ("Bip01", None, (0, 0, 0), []),
        ("Bip01 Spine", "Bip01", (0, 90, 0), KYO_BODY),
        ("body_leg", "Bip01", (0, 30, 0), KYO_LEG),
        ("body_rocket_L", "Bip01 Spine", (-110, 0, 20), [((0, 0, 20), (40, 40, 90))]),
        ("body_rocket_R", "Bip01 Spine", (110, 0, 20), [((0, 0, 20), (40, 40, 90))]),
    ]
    figures.rigid(path, "kyo", (0.55, 0.58, 0.62, 1.0), nodes, 8, lengths={7: 1.0})


def kyo_collision(path):
    """The body and leg boxes where the model places them."""
    lines = ["# the hovering machine's collision mesh: the attribute the blows pick", "o kyo_00", "usemtl TH_GROUND"]
    count = 0
    for offset, boxes in (((0, 90, 0), KYO_BODY), ((0, 30, 0), KYO_LEG)):
        for centre, size in boxes:
            c = tuple(o + v for o, v in zip(offset, centre))
            p, _, t = figures.box_faces(c, size)
            lines += ["v %s %s %s" % tuple(figures.tidy(v) for v in q) for q in p]
            lines += ["f %d %d %d" % tuple(count + i + 1 for i in t[k:k + 3]) for k in range(0, len(t), 3)]
            count += len(p)
    figures.write(path, "\n".join(lines) + "\n")


def bul(path):
    feet = [("Bip02 L Toe0", (60, -110, -90)), ("Bip02 R Toe0", (-60, -110, -90)),
            ("Bip02 L Hand", (60, -110, 110)), ("Bip02 R Hand", (-60, -110, 110))]
    nodes = [
        ("Bip02", None, (0, 120, 0), [((0, 0, 0), (160, 120, 240))]),
        ("Bip02 Spine1", "Bip02", (0, 20, 60), [((0, 0, 20), (150, 120, 80))]),
        ("Bip02 Neck", "Bip02 Spine1", (0, 10, 80), [((0, 0, 20), (90, 90, 60))]),
        ("Bip02 Head", "Bip02 Neck", (0, -10, 60), [((0, 0, 30), (80, 80, 80))]),
    ] + [(name, "Bip02", offset, [((0, 50, 0), (40, 110, 40))]) for name, offset in feet]
    figures.rigid(path, "bul", (0.45, 0.32, 0.22, 1.0), nodes, 13, lengths={7: 1.0})


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: beasts.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    sas(os.path.join(out, "sas_00.gltf"), (0.35, 0.45, 0.70, 1.0))
    sas(os.path.join(out, "sas_01.gltf"), (0.70, 0.30, 0.18, 1.0))
    kyo(os.path.join(out, "kyo_00.gltf"))
    kyo_collision(os.path.join(out, "kyo_00.obj"))
    bul(os.path.join(out, "bul_00.gltf"))


if __name__ == "__main__":
    main()
