#!/usr/bin/env python3
"""Writes the sample disc's ring beast and sleeping beast as glTF 2.0 files
(standard library only).

    bosses.py OUTDIR

gnb_00.gltf  the ring beast: a body on "Bip01_smplf3" and "all_move", an
             eight-jointed neck "kubi_Bone01_smplf3" .. "kubi_Bone08_smplf3",
             a seven-jointed tail "sippo_Bone01_smplf3" .. and four flippers
             of four bones each ("mt_", "ht_", "ma_", "ha_" + "Bone01_smplf3",
             "Bone02_smplf3", "Bone03_smplf3", "Bone_hire_smplf3"); 40 motions
             "gnb000" .. "gnb039". The flippers' own motions move them: 31 (the
             flinch) swings every flipper up, 6 and 13 (regrowth) raise them
             from folded, 2-5 and 18-21 (the collapses) fold them; the walks 25
             and 29 carry the root forward.
bya_01.gltf  the sleeping beast on "Bip02": body, neck, head and four feet,
             30 still motions "bya000" .. "bya029".
ryu_00.gltf  the dragon on "Bip01": body, head, a two-jointed tail, four feet
             and the four lightning points "Bone14_smplf", "g4",
             "Bone03_smplf" and "g1"; 36 motions "ryu000" .. "ryu035" (the
             tail sweeps 17-20 swing the tail) and its descent
             "s18_ryu_oriru".
denseibeam.gltf  the commander's sword beam: a long white bar reaching from the
             origin along +z (the game's -z), drawn stretched by the beam.
dde_00.gltf  the commander (character 9's second look) on the hero's
             skeleton, sword node "ken" included, with 46 still motions
             "dde000" .. "dde045".

Every model is rigid: each node carries its own boxes. Motions last 0.5
seconds (the walks 1.0). The files are y-up and face +z.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import figures  # noqa: E402

FLIPPERS = (("mt", 1, 1), ("ht", -1, 1), ("ma", 1, -1), ("ha", -1, -1))


def gnb(path):
    nodes = [
        ("all_move", None, (0, 0, 0), []),
        ("Bip01_smplf3", "all_move", (0, 90, 0), [((0, 0, 0), (260, 120, 380))]),
    ]
    parent = "Bip01_smplf3"
    for i in range(1, 9):
        name = "kubi_Bone%02d_smplf3" % i
        nodes.append((name, parent, (0, 12 if i > 1 else 40, 45 if i > 1 else 190),
                      [((0, 0, 20), (80 if i < 8 else 110, 70, 60 if i < 8 else 120))]))
        parent = name
    parent = "Bip01_smplf3"
    for i in range(1, 8):
        name = "sippo_Bone%02d_smplf3" % i
        nodes.append((name, parent, (0, -4, -45 if i > 1 else -190), [((0, 0, -20), (70 - 6 * i, 50, 50))]))
        parent = name
    for prefix, sx, sz in FLIPPERS:
        parent = "Bip01_smplf3"
        for bone, offset, box in (("Bone01", (sx * 130, -20, sz * 120), (60, 60, 60)),
                                  ("Bone02", (sx * 50, -30, 0), (80, 30, 60)),
                                  ("Bone03", (sx * 60, -20, 0), (100, 20, 80)),
                                  ("Bone_hire", (sx * 60, 0, 0), (60, 10, 70))):
            name = "%s_%s_smplf3" % (prefix, bone)
            nodes.append((name, parent, offset, [((sx * box[0] / 2, 0, 0), box)]))
            parent = name

    def pose(m, name):
        flipper = name[:3] in ("mt_", "ht_", "ma_", "ha_") and name.endswith("Bone01_smplf3")
        sx = -1 if name[:2] in ("ht", "ha") else 1
        if flipper and m == 31:
            return figures.IDENTITY, figures.quat_axis((0, 0, 1), 35 * sx), (0, 0, 0)
        if flipper and m in (2, 3, 4, 5, 18, 19, 20, 21):
            return figures.IDENTITY, figures.quat_axis((0, 0, 1), -40 * sx), (0, 0, 0)
        if flipper and m in (6, 13):
            return figures.quat_axis((0, 0, 1), -40 * sx), figures.IDENTITY, (0, 0, 0)
        if name == "Bip01_smplf3" and m in (25, 29):
            return figures.IDENTITY, figures.IDENTITY, (0, 0, 300)
        return None

    figures.rigid(path, "gnb", (0.35, 0.55, 0.6), nodes, 40, pose, {25: 1.0, 29: 1.0})


def bya(path):
    nodes = [
        ("Bip02", None, (0, 110, 0), [((0, 0, 0), (160, 120, 300))]),
        ("Bip02 Spine1", "Bip02", (0, 10, 60), [((0, 0, 40), (150, 110, 120))]),
        ("Bip02 Neck", "Bip02 Spine1", (0, 20, 120), [((0, 10, 20), (90, 90, 80))]),
        ("Bip02 Head", "Bip02 Neck", (0, 20, 70), [((0, 0, 40), (100, 80, 110))]),
        ("Bip02 L Toe0", "Bip02", (70, -100, -110), [((0, 0, 0), (40, 20, 50))]),
        ("Bip02 R Toe0", "Bip02", (-70, -100, -110), [((0, 0, 0), (40, 20, 50))]),
        ("Bip02 L Hand", "Bip02", (70, -100, 120), [((0, 0, 0), (40, 20, 50))]),
        ("Bip02 R Hand", "Bip02", (-70, -100, 120), [((0, 0, 0), (40, 20, 50))]),
    ]
    figures.rigid(path, "bya", (0.55, 0.4, 0.3), nodes, 30)


def ryu(path):
    nodes = [
        ("Bip01", None, (0, 100, 0), [((0, 0, 0), (140, 100, 300))]),
        ("Bip01 Head", "Bip01", (0, 40, 190), [((0, 0, 40), (80, 70, 110))]),
        ("Bip01 Tail1", "Bip01", (0, 0, -160), [((0, 0, -50), (60, 50, 100))]),
        ("Bip01 Tail2", "Bip01 Tail1", (0, 0, -110), [((0, 0, -50), (40, 30, 100))]),
        ("Bip01 L Foot", "Bip01", (60, -100, 110), [((0, 0, 0), (40, 20, 50))]),
        ("Bip01 R Foot", "Bip01", (-60, -100, 110), [((0, 0, 0), (40, 20, 50))]),
        ("Bip01 L Toe0", "Bip01", (60, -100, -110), [((0, 0, 0), (40, 20, 50))]),
        ("Bip01 R Toe0", "Bip01", (-60, -100, -110), [((0, 0, 0), (40, 20, 50))]),
        ("Bone14_smplf", "Bip01", (60, 60, 40), [((0, 0, 0), (12, 12, 12))]),
        ("g4", "Bip01", (60, 90, -80), [((0, 0, 0), (12, 12, 12))]),
        ("Bone03_smplf", "Bip01", (-60, 60, 40), [((0, 0, 0), (12, 12, 12))]),
        ("g1", "Bip01", (-60, 90, -80), [((0, 0, 0), (12, 12, 12))]),
    ]

    def pose(m, name):
        if name == "Bip01 Tail1" and 17 <= m <= 20:
            return figures.IDENTITY, figures.quat_axis((0, 1, 0), 70 if m in (17, 18) else -70), (0, 0, 0)
        return None

    descent = 36
    figures.rigid(path, "ryu", (0.3, 0.35, 0.5), nodes, descent + 1, pose,
                  {2: 2.0, 3: 1.5, 4: 3.5, 16: 4.0, descent: 2.0})
    with open(path) as f:
        doc = json.load(f)
    doc["animations"][descent]["name"] = "s18_ryu_oriru"
    figures.write(path, json.dumps(doc, indent=1, separators=(",", ": ")) + "\n")


def beam(path):
    figures.rigid(path, "denseibeam", (1.0, 1.0, 1.0), [("beam", None, (0, 0, 0), [((0, 0, 50), (40, 40, 100))])], 0)


def commander(path):
    figures.hero(path, "dde", (0.55, 0.2, 0.6, 1.0), numbers=[0] * 46)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    gnb(os.path.join(out, "gnb_00.gltf"))
    bya(os.path.join(out, "bya_01.gltf"))
    ryu(os.path.join(out, "ryu_00.gltf"))
    beam(os.path.join(out, "denseibeam.gltf"))
    commander(os.path.join(out, "dde_00.gltf"))


if __name__ == "__main__":
    main()
