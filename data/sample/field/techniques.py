#!/usr/bin/env python3
"""Writes the hero's technique motions and the claw's model as glTF 2.0 files
(standard library only).

    techniques.py OUTDIR

sin_ken.gltf  the hero's skeleton with one animation per technique motion the
              sword styles name: "sin_sei_01" .. "sin_suz_30", "sin_gok_01" ..
              "sin_gok_14" and the named moves ("sin_seiryuu" ..); each is one
              blow: a wind-up, a strike through the phases where the attack
              table opens a technique's windows (0.2 to 0.31), and a recovery
              back to the guard;
tume.gltf     the claw: three blades ahead of the owner, along the edges the
              claw effect draws its trails on.

The motions animate every bone of the hero (his own motions do, and a motion
of another track count would not be used); the same input gives the same bytes.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import figures  # noqa: E402

STYLES = ("sei", "gen", "bya", "suz")
NAMED = ("seiryuu", "genbu", "byakko", "suzaku", "kirin", "3bankenpou", "3bankenzyutu", "3bankendou", "3banken",
         "3bankenpou_a1", "3bankenpou_a2", "3bankenzyutu_a1", "3bankenzyutu_a2", "3bankenzyutu_a3",
         "3bankendou_a1", "3bankendou_a2", "3banken_a1", "3banken_a2", "3banken_a3", "punch1", "punch2",
         "kawarawari", "kick", "mawasigeri", "upper")
PUNCHES = ("punch1", "punch2", "kawarawari", "upper")
KICKS = ("kick", "mawasigeri")

# The blow's course: the guard, the wind-up's peak, the strike's middle (the
# windows open from 0.2 to 0.31), the follow-through and the guard again.
LENGTH = 0.9
PHASES = (0.0, 0.16, 0.26, 0.36, 1.0)
WIND, STRIKE, FOLLOW = 1, 2, 3

X, Z = (1, 0, 0), (0, 0, 1)


def names():
    out = ["sin_%s_%02d" % (style, n) for style in STYLES for n in range(1, 31)]
    out += ["sin_gok_%02d" % n for n in range(1, 15)]
    out += ["sin_" + name for name in NAMED]
    return out


NAMES = names()


# Each blow's swing as angles (degrees) of a few bones at the guard, the
# wind-up, the strike's middle and the follow-through; the rest stand.
# A bone's entry: (bone, axis, (guard, wind, strike, follow)).
SWINGS = {
    # down from overhead
    "vertical": [("Bip01 R UpperArm", X, (-35, -165, -95, -25)), ("Bip01 R ForeArm", X, (-30, -40, -10, -5)),
                 ("Bip01 Spine", X, (0, -8, 10, 18))],
    # across from the right to the left
    "across": [("Bip01 R UpperArm", X, (-35, -90, -90, -80)), ("Bip01 Spine", Z, (0, 55, 0, -55)),
               ("Bip01 R ForeArm", X, (-30, -20, -5, -5))],
    # from the left shoulder down to the right
    "rising": [("Bip01 R UpperArm", X, (-35, -60, -100, -150)), ("Bip01 Spine", Z, (0, -45, 0, 40)),
               ("Bip01 R ForeArm", X, (-30, -50, -10, -5))],
    # straight ahead
    "thrust": [("Bip01 R UpperArm", X, (-35, -40, -85, -90)), ("Bip01 R ForeArm", X, (-30, -110, -20, 0)),
               ("Bip01 Spine", X, (0, -10, 15, 20))],
    "punch": [("Bip01 R UpperArm", X, (-35, -30, -85, -90)), ("Bip01 R ForeArm", X, (-30, -120, -10, 0)),
              ("Bip01 Spine", Z, (0, 25, -10, -15))],
    "kick": [("Bip01 R Thigh", X, (0, -20, -85, -90)), ("Bip01 R Calf", X, (0, 90, 10, 0)),
             ("Bip01 Spine", X, (0, 5, 12, 15))],
}
ORDER = ("vertical", "across", "rising", "thrust")


def swing_of(index):
    name = NAMES[index][4:]
    if name in PUNCHES:
        return "punch"
    if name in KICKS:
        return "kick"
    return ORDER[index % len(ORDER)]


def pose(index, phase):
    key = PHASES.index(phase)
    stage = 0 if key == len(PHASES) - 1 else key
    turn = {}
    for bone, axis, angles in SWINGS[swing_of(index)]:
        turn[bone] = figures.quat_mul(turn.get(bone, (0, 0, 0, 1)), figures.quat_axis(axis, angles[stage]))
    # The knees give a little under the blow.
    sink = (0.0, 2.0, 5.0, 3.0)[stage]
    return turn, 95.0 - sink


def claw(path):
    g = figures.Gltf()
    blade = g.material("tume_blade", (1.0, 1.0, 0.7, 1.0))
    # The file's y up and z ahead: the effect's edges (x, y, z) are (x, -y, -z) here.
    parts = [(blade, (x, -17.0, 70.5), (3.0, 28.0, 2.0)) for x in (0.0, -30.5, 30.5)]
    mesh = figures.mesh_of(g, parts, "tume")
    g.node({"name": "tume", "mesh": mesh}, root=True)
    figures.write(path, g.text())


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: techniques.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    figures.hero(os.path.join(out, "sin_ken.gltf"), numbers=range(len(NAMES)), pose=pose, names=NAMES,
                 timing=lambda n: (LENGTH, PHASES))
    claw(os.path.join(out, "tume.gltf"))


if __name__ == "__main__":
    main()
