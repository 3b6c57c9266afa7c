#!/usr/bin/env python3
"""Writes the common enemies' figures and the weapons the enemy kinds hold
as glTF 2.0 files, with their pictures and colour tables (standard library
only).

    enemies.py OUTDIR

ken_34.gltf .. ken_42.gltf  the common kinds' weapons, each blade along the
              points its row of the blade table strikes between (the file's
              +y is the game's -y): 34 the kmo's, smo's and bmo's sword, 35 the
              ksi's, 36 the kke's, 37 the suk's, 38 the yat's, 39 the kbo's
              crosswise staff, 40 the hal's club, 41 and 42 the kbo variants'
              long poles;
smo_00_00.gltf, bmo_00_00.gltf, ksi_00_00.gltf, suk_00.gltf  the kinds that play
              the kke's shared motions: the hero's skeleton (the shared motions
              are posed through the first figure's bones, so every one of them
              keeps the same bones in the same order), each in its own colour;
kke_00_01.gltf, kke_00_02.gltf, kmo_00_01.gltf, kmo_00_02.gltf  the kke's and the
              kmo's other looks, textured by the same pictures as their first;
kke_00_00.act .. kke_04_01.act, kmo_00_00.act .. kmo_04_01.act  the colour tables
              of the five colour indices the kinds give, but for index 1, which
              figures.py writes;
yaa_00.gltf, yab_00.gltf  the yat's two looks with its 40 motions "yat000" ..
              "yat039" (yaa_00) and its five blows "yaa_gok_08" .. "yaa_gok_12";
kbo_00_00.gltf .. kbo_00_02.gltf  the kbo's three looks, textured by
              "kbo_00_00.png" (with "kbo_00_01.png"), 20 motions "kbo000" ..
              "kbo019" (kbo_00_00; 1 the throw), tables "kbo_00_00.act" ..
              "kbo_04_01.act";
hal_00.gltf   the hal, half as big again, textured by "hal_00_00.png", 16 motions "hal000" ..
              "hal015" (1, 2 and 3 the club's swings), tables "hal_00_00.act" ..
              "hal_04_00.act" for its five variants.

A kind's motions play the hero's pose of the role its motion map gives each
(idle, walk, run, stop, landing, fall); its blows swing through the phases
where its class strikes. The same input gives the same bytes.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import figures  # noqa: E402
import techniques  # noqa: E402

# Row: (base, tip) of the blade in the file's axes, the blade's width and
# thickness, its colour, and the grip's colour.
STEEL, WOOD, DARK = (0.78, 0.80, 0.86, 1.0), (0.45, 0.30, 0.15, 1.0), (0.25, 0.20, 0.18, 1.0)
SWORDS = {
    34: ((0, 0), (0, 99.0), 3.0, 0.8, STEEL, DARK),
    35: ((0, 0), (0, 99.0), 2.2, 0.8, (0.70, 0.85, 0.90, 1.0), DARK),
    36: ((0, 0), (0, 99.0), 3.6, 0.8, STEEL, (0.45, 0.10, 0.10, 1.0)),
    37: ((0, 0), (0, 99.0), 5.0, 1.5, (0.55, 0.55, 0.50, 1.0), DARK),
    38: ((0, 0), (0, 99.0), 2.6, 0.8, (0.85, 0.80, 0.60, 1.0), WOOD),
    39: ((30.8, -16.9), (-40.2, 3.6), 3.0, 3.0, WOOD, WOOD),
    40: ((0, 10.2), (-0.1, 139.6), 9.0, 9.0, WOOD, DARK),
    41: ((0, 10.2), (-0.1, 139.6), 2.5, 2.5, WOOD, STEEL),
    42: ((0, 10.2), (-0.1, 139.6), 2.5, 2.5, DARK, STEEL),
}


def sword(path, row):
    (bx, by), (tx, ty), width, thick, blade_colour, grip_colour = SWORDS[row]
    g = figures.Gltf()
    blade = g.material("ken_%02d_blade" % row, blade_colour)
    grip = g.material("ken_%02d_grip" % row, grip_colour)
    dx, dy = tx - bx, ty - by
    length = (dx * dx + dy * dy) ** 0.5
    # The boxes are drawn along +y in a node turned onto the blade's line.
    turn = figures.quat_axis((0, 0, 1), -figures.math.degrees(figures.math.atan2(dx, dy)))
    mesh = figures.mesh_of(g, [(blade, (0, length / 2, 0), (width, length, thick)),
                               (grip, (0, 0, 0), (width + 8, 2, thick + 2)),
                               (grip, (0, -7, 0), (2.6, 14, 2.6))], "ken_%02d" % row)
    g.node({"name": "ken_%02d" % row, "mesh": mesh, "translation": [bx, by, 0.0],
            "rotation": [figures.tidy(v) for v in turn]}, root=True)
    figures.write(path, g.text())


# The roles of a motion map the hero's poses stand for: idle, walk, run,
# stop, landing and fall (the roles' slots as the hero's table numbers them).
ROLES = ((0, 17), (1, 2), (2, 15), (3, 30), (22, 26), (26, 16))
# Motion maps of the kinds with motions of their own (enemies/CTCommonEnemy.cpp).
YAT_MAP = (0x11, 0x00, 0x10, 0x1a) + (0,) * 18 + (0x1c,) + (0,) * 3 + (0x1e,)
KBO_MAP = (0x0e, 0x10, 0x0d, 0x11) + (0,) * 18 + (0x0e,) + (0,) * 3 + (0x0e,)
HAL_MAP = (0x09, 0x06, 0x08, 0x09) + (0,) * 18 + (0x00,) + (0,) * 3 + (0x00,)
STILL = 0  # a hero number in no group: two keys, no movement
SWING = 1000  # numbers from here on swing: SWING + 10 * window index + swing kind
# Where each class's blows strike (phase windows): a technique's, a basic
# attack's (the yat's blows are basic attacks), the kbo's throw, the club's three.
WINDOWS = ((0.2, 0.31), (0.28, 0.4), (0.1, 0.2), (0.5, 0.54), (0.32, 0.45), (0.37, 0.43))
KINDS = ("vertical", "across", "rising", "thrust", "punch", "kick")
BLOW_LENGTH = 0.9


def role_numbers(motion_map, count):
    """The hero's poses by motion: the first role to name a motion gives its
    pose, and motion 0, which the hal's map names for most roles, never
    takes the landing's or the fall's."""
    numbers = [STILL] * count
    for role, pose in ROLES:
        m = motion_map[role]
        if m < count and numbers[m] == STILL and not (m == 0 and role >= 22):
            numbers[m] = pose
    return numbers


def blow(window, kind):
    return SWING + 10 * window + KINDS.index(kind)


def blow_phases(window):
    start, end = WINDOWS[window]
    return (0.0, max(start - 0.06, 0.02), (start + end) / 2, min(end + 0.06, 0.98), 1.0)


def pose(number, phase):
    if number < SWING:
        return figures.hero_pose(number, phase)
    window, kind = divmod(number - SWING, 10)
    stage = blow_phases(window).index(phase)
    stage = 0 if stage == 4 else stage
    turn = {}
    for bone, axis, angles in techniques.SWINGS[KINDS[kind]]:
        turn[bone] = figures.quat_mul(turn.get(bone, (0, 0, 0, 1)), figures.quat_axis(axis, angles[stage]))
    return turn, 95.0 - (0.0, 2.0, 5.0, 3.0)[stage]


def timing(number):
    if number >= SWING:
        return BLOW_LENGTH, blow_phases((number - SWING) // 10)
    moves = any(number in g for g in (figures.IDLE, figures.WALK, figures.RUN, figures.STOP, figures.FALL,
                                      figures.LAND))
    keys = 9 if moves else 2
    return figures.motion_length(number), [k / (keys - 1) for k in range(keys)]


def figure(path, code, colour, numbers, names=None, picture=None, size=1.0):
    """A kind on the hero's skeleton, its bones and boxes size times his."""
    bones = [(name, parent, tuple(v * size for v in offset),
              (tuple(v * size for v in box[0]), tuple(v * size for v in box[1])) if box else None)
             for name, parent, offset, box in figures.BONES]

    def sized(number, phase):
        turn, height = pose(number, phase)
        return turn, height * size
    figures.hero(path, code, colour, bones, numbers=numbers, names=names, picture=picture, pose=sized, timing=timing)


def stripes(path, across):
    """Two greys in stripes, the picture a colour table recolours whole."""
    figures.png(path, 16, 16, lambda x, y: (200, 200, 200) if ((x if across else y) // 4) % 2 else (120, 120, 120))


# Colour index: (body colour, second colour) as the tables write them.
TABLES = {
    "kke": [(120, 120, 130), (150, 60, 40), (60, 110, 160), (170, 150, 60), (110, 60, 140)],
    "kmo": [(110, 110, 100), (60, 120, 50), (150, 110, 50), (60, 120, 130), (140, 50, 50)],
    "kbo": [(150, 120, 80), (90, 70, 50), (60, 90, 140), (150, 60, 60), (70, 130, 70)],
    "hal": [(160, 60, 40), (60, 130, 60), (90, 90, 170), (170, 150, 70), (200, 200, 210)],
}


def tables(out, code, second=True, skip=None):
    for index, colour in enumerate(TABLES[code]):
        if index == skip:
            continue
        figures.act(os.path.join(out, "%s_%02d_00.act" % (code, index)), colour)
        if second:
            figures.act(os.path.join(out, "%s_%02d_01.act" % (code, index)), tuple(c // 2 for c in colour))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: enemies.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for row in SWORDS:
        sword(os.path.join(out, "ken_%02d.gltf" % row), row)
    # The kinds on the kke's shared motions (their own still motion is not used).
    for name, colour in (("smo_00_00", (0.55, 0.60, 0.40, 1.0)), ("bmo_00_00", (0.35, 0.30, 0.55, 1.0)),
                         ("ksi_00_00", (0.80, 0.80, 0.75, 1.0)), ("suk_00", (0.45, 0.35, 0.30, 1.0))):
        figure(os.path.join(out, name + ".gltf"), name[:3], colour, [STILL])
    for code in ("kke", "kmo"):
        for look in (1, 2):
            figure(os.path.join(out, "%s_00_%02d.gltf" % (code, look)), code, (1.0, 1.0, 1.0, 1.0), [STILL],
                   picture="%s_00_00.png" % code)
        tables(out, code, skip=1)
    yat = role_numbers(YAT_MAP, 40)
    blows = [blow(1, kind) for kind in ("punch", "across", "vertical", "punch", "kick")]
    figure(os.path.join(out, "yaa_00.gltf"), "yat", (0.30, 0.50, 0.45, 1.0), yat + blows,
           names=["yat%03d" % m for m in range(40)] + ["yaa_gok_%02d" % n for n in range(8, 13)])
    figure(os.path.join(out, "yab_00.gltf"), "yat", (0.50, 0.40, 0.25, 1.0), [STILL])
    stripes(os.path.join(out, "kbo_00_00.png"), True)
    figures.png(os.path.join(out, "kbo_00_01.png"), 16, 16, lambda x, y: (90, 90, 90))
    kbo = role_numbers(KBO_MAP, 20)
    kbo[1] = blow(2, "thrust")
    figure(os.path.join(out, "kbo_00_00.gltf"), "kbo", (1.0, 1.0, 1.0, 1.0), kbo, picture="kbo_00_00.png")
    for look in (1, 2):
        figure(os.path.join(out, "kbo_00_%02d.gltf" % look), "kbo", (1.0, 1.0, 1.0, 1.0), [STILL],
               picture="kbo_00_00.png")
    tables(out, "kbo")
    stripes(os.path.join(out, "hal_00_00.png"), False)
    hal = role_numbers(HAL_MAP, 16)
    hal[1], hal[2], hal[3] = blow(3, "vertical"), blow(4, "across"), blow(5, "rising")
    # The hal is the big one: its body hit sphere is nearly twice the others'.
    figure(os.path.join(out, "hal_00.gltf"), "hal", (1.0, 1.0, 1.0, 1.0), hal, picture="hal_00_00.png", size=1.5)
    tables(out, "hal", second=False)


if __name__ == "__main__":
    main()
