#!/usr/bin/env python3
"""The companion of id 2 on map 0 from the outside.

    companion_place.py VOSK TABLES WORKDIR

Reads entry 0 of map 0 (position and yaw) from the game's entry table in the
source file TABLES, computes where the companion must stand: 20 units from the
player, half a radian off the line behind the entry's facing. Runs
`vosk --map 0 --companion-flags 1 --trace actors FILE` over a key recording
that stands still, then walks the hero ahead, and checks the trace: the
companion's first line stands on the computed point, it keeps within reach of
the walking hero, and without the option no companion is traced. The
screenshots, standing and after the walk, show the companion's blue beside
the hero's orange, where the run without the option shows no such blue.
Exits 0 when all holds, 1 with the faults named.
"""

import math
import os
import re
import struct
import sys

from gamerun import failed, in_scratch, replay, topic_lines

UP = 0x8
# (frames, buttons): stand, then walk ahead.
WALK = [(60, 0), (240, UP), (120, 0)]
TOLERANCE = 0.02
SHOTS = (60, 400)  # standing at the entry, and after the walk
BLUE_PIXELS = 150  # pixels blue with the companion that are not without it
FOLLOW_REACH = 100.0  # it keeps 64 with the sword drawn and runs to close in


def read_bmp(path):
    """Rows of (r, g, b) of a 24-bit bottom-up BMP."""
    with open(path, "rb") as f:
        d = f.read()
    off, = struct.unpack_from("<I", d, 10)
    w, h = struct.unpack_from("<ii", d, 18)
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(abs(h)):
        row = d[off + (abs(h) - 1 - y if h > 0 else y) * stride:][:w * 3]
        rows.append([(row[i + 2], row[i + 1], row[i]) for i in range(0, w * 3, 3)])
    return rows


def blob(rows, test, without=None):
    """Pixel count and mean x of the pixels the test picks (and does not pick
    in the same place of without)."""
    n, sx = 0, 0
    for y, row in enumerate(rows):
        for x, (r, g, b) in enumerate(row):
            if test(r, g, b) and not (without and test(*without[y][x])):
                n, sx = n + 1, sx + x
    return n, (sx / n if n else 0.0)


def is_blue(r, g, b):
    return b > 120 and b > r + 70 and b > g + 30


def is_orange(r, g, b):
    return r > 120 and r > g + 40 and g > b + 20


def entry_zero(tables):
    with open(tables) as f:
        text = f.read()
    m = re.search(r"kMap0\[\d+\]\s*=\s*\{\{([^}]*)\}", text)
    if not m:
        return None
    return [float(v.strip().rstrip("f")) for v in m.group(1).split(",")]


def wrap(a):
    while a > math.pi:
        a -= 2 * math.pi
    while a <= -math.pi:
        a += 2 * math.pi
    return a


def read_trace(path):
    return [(frame, keys["id"], keys.get("char"), tuple(float(a) for a in keys["pos"].split(",")))
            for frame, keys in topic_lines(path, "actors")]


def run(vosk, work, trace, extra):
    for old in os.listdir(work):
        if old.endswith(".bmp"):
            os.remove(os.path.join(work, old))
    return replay(vosk, work, WALK, "walk",
                  ["--trace", "actors", trace, "--screenshot-at", ",".join(str(f) for f in SHOTS)] + extra)


def shots(work):
    return [read_bmp(os.path.join(work, "vosk%05d.bmp" % (f - 1))) for f in SHOTS]


def check(vosk, tables, work):
    entry = entry_zero(tables)
    if not entry or len(entry) != 4:
        print("no entry 0 of map 0 in %s" % tables)
        return 1
    x, _, z, yaw = entry
    behind = wrap(wrap(-math.pi / 2 - yaw) - math.pi)
    side = wrap(behind + 0.5)
    want = (x + math.sin(side) * 20.0, z + math.cos(side) * 20.0)

    faults = []
    trace = os.path.join(work, "with.txt")
    if failed(run(vosk, work, trace, ["--companion-flags", "1"])):
        return 1
    lines = read_trace(trace)
    with_shots = shots(work)
    hero = {f: p for f, i, _, p in lines if i == "1"}
    mate = [(f, p) for f, i, c, p in lines if c == "2"]
    if not mate:
        faults.append("no companion (char=2) in the trace")
    else:
        f0, (cx, cy, cz) = mate[0]
        if abs(cx - want[0]) > TOLERANCE or abs(cz - want[1]) > TOLERANCE:
            faults.append("frame %d: the companion stands at (%.2f, %.2f), the placement puts it at (%.2f, %.2f)" %
                          (f0, cx, cz, want[0], want[1]))
        hx, hy, hz = hero.get(f0, (x, 0, z))
        if abs(math.hypot(cx - hx, cz - hz) - 20.0) > 0.05:
            faults.append("frame %d: the companion stands %.2f from the hero" % (f0, math.hypot(cx - hx, cz - hz)))
        moved = max(math.hypot(p[0] - cx, p[2] - cz) for _, p in mate)
        walked = max(math.hypot(p[0] - x, p[2] - z) for p in hero.values()) if hero else 0.0
        if walked < 80:
            faults.append("the hero walked only %.1f" % walked)
        if moved < walked * 0.5:
            faults.append("the companion moved %.1f while the hero walked %.1f" % (moved, walked))
        last = mate[-1]
        if last[0] in hero:
            hp = hero[last[0]]
            d = math.hypot(last[1][0] - hp[0], last[1][2] - hp[2])
            if d > FOLLOW_REACH:
                faults.append("frame %d: the companion is %.1f behind the hero" % (last[0], d))

    plain = os.path.join(work, "without.txt")
    done = run(vosk, work, plain, [])
    if done.returncode != 0:
        faults.append("vosk without the option failed (%d)" % done.returncode)
    else:
        if any(c == "2" for _, _, c, _ in read_trace(plain)):
            faults.append("a companion without --companion-flags")
        for frame, seen, bare in zip(SHOTS, with_shots, shots(work)):
            blue, bx = blob(seen, is_blue, bare)
            orange, ox = blob(seen, is_orange)
            if orange < 100:
                faults.append("frame %d: the hero's orange is not in view (%d pixels)" % (frame, orange))
            if blue < BLUE_PIXELS:
                faults.append("frame %d: %d pixels of the companion's blue more than without it" % (frame, blue))
            elif abs(bx - ox) > 160:
                faults.append("frame %d: the companion's blue is %.0f pixels from the hero" % (frame, abs(bx - ox)))

    for f in faults:
        print("companion: " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(in_scratch(__doc__, "companion", check))
