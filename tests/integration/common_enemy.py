#!/usr/bin/env python3
"""A common enemy on map 0 from the outside.

    common_enemy.py VOSK WORKDIR

Reads where the hero stands at entry 0 of map 0 from the actors trace of a
short run, then runs `vosk --map 0 --spawn 0x23@X,Y,Z --trace actors FILE`
twice with the kke 40 units ahead of the hero, and checks the trace: the kke
(the one actor besides the hero) leaves its first state within 60 frames, comes closer
to the hero within 300 frames, and both runs trace the same lines.
Exits 0 when all holds, 1 with the faults named.
"""

import math
import re
import sys

from gamerun import finish, fresh_work, start

FRAMES = 360
LINE = re.compile(r"^(\d+) actors id=(\d+) state=(-?\d+) pos=(-?[\d.]+),(-?[\d.]+),(-?[\d.]+) ")


def run(vosk, work, name, extra):
    return [(int(m.group(1)), int(m.group(2)), int(m.group(3)), float(m.group(4)), float(m.group(6)))
            for m in map(LINE.match, finish(start(vosk, work, name, FRAMES, "actors", extra))) if m]


def main():
    vosk, work = fresh_work("VOSK")
    hero = [l for l in run(vosk, work, "entry", []) if l[1] == 1]
    if not hero:
        sys.exit("no hero in the trace")
    x, z = hero[0][3], hero[0][4]
    spawn = ["--spawn", "0x23@%.2f,-0.16,%.2f" % (x, z - 40.0)]
    first = run(vosk, work, "kke-a", spawn)
    second = run(vosk, work, "kke-b", spawn)
    faults = []
    # The one actor besides the hero (id 1) is the kke.
    kke = [l for l in first if l[1] != 1]
    hero = {l[0]: l for l in first if l[1] == 1}
    if not kke:
        faults.append("no kke in the trace")
    else:
        start = kke[0][0]
        left = [l for l in kke if l[2] != kke[0][2]]
        if not left or left[0][0] - start > 60:
            faults.append("the kke stays in state %d past 60 frames" % kke[0][2])

        def dist(l):
            h = hero.get(l[0])
            return math.hypot(l[3] - h[3], l[4] - h[4]) if h else None
        d0 = dist(kke[0])
        later = [dist(l) for l in kke if l[0] - start <= 300 and dist(l) is not None]
        if d0 is None or not later or min(later) >= d0 - 5.0:
            faults.append("the kke comes no closer to the hero (from %s, nearest %s)" %
                          (d0, min(later) if later else None))
    if first != second:
        faults.append("two runs trace different lines")
    if faults:
        print("\n".join(faults))
        return 1
    print("kke leaves state %d at frame %d, nearest %.1f of %.1f" % (kke[0][2], left[0][0], min(later), d0))
    return 0


if __name__ == "__main__":
    sys.exit(main())
