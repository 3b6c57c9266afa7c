#!/usr/bin/env python3
"""The element beast's arena from the outside.

    arena.py VOSK WORKDIR

Runs `vosk --map 29 --trace enemies,actors FILE` for 300 frames, twice. The
arena loads whole (no file missing, no "Not found material"), the spawn table
makes the beast at its home within the first frames and it waits in its
opening scene (state 5, no event flag 395 here), the hero comes down from the
entry onto the floor at 19.11 and stands there, and both runs trace the same.
Exits 0 when all holds, 1 with the faults named.
"""

import os
import re
import subprocess
import sys

from gamerun import fresh_work, report

FRAMES = 300
FLOOR = 19.11
HOME = (0.0, -150.0)
BOSS = re.compile(r"^(\d+) enemies boss=bankou state=(\d+) pos=(-?[\d.]+),(-?[\d.]+),(-?[\d.]+)")
HERO = re.compile(r"^(\d+) actors id=1 state=\d+ pos=(-?[\d.]+),(-?[\d.]+),(-?[\d.]+) .* ground=(\d)")


def run(vosk, work, name):
    trace = os.path.join(work, name + ".txt")
    done = subprocess.run([vosk, "--headless", "--frames", str(FRAMES), "--map", "29", "--trace", "enemies,actors",
                           trace], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    with open(trace) as f:
        return done.returncode, done.stdout.decode(errors="replace"), f.read().splitlines()


def main():
    vosk, work = fresh_work("VOSK")
    (status, out, first), (_, _, second) = run(vosk, work, "a"), run(vosk, work, "b")
    faults = []
    if status != 0:
        faults.append("vosk ended with %d:\n%s" % (status, out[-1500:]))
    for bad in ("map 29 lacks", "Not found material", "Not found Layer", "no arena model"):
        if bad in out:
            faults.append("the run says \"%s\"" % bad)
    boss = [(int(m.group(1)), int(m.group(2)), float(m.group(3)), float(m.group(5)))
            for m in (BOSS.match(l) for l in first) if m]
    hero = [(int(m.group(1)), float(m.group(3)), m.group(5) == "1") for m in (HERO.match(l) for l in first) if m]
    if not boss or not hero:
        return report(faults + ["no beast (%d lines) or no hero (%d lines) traced" % (len(boss), len(hero))])
    if boss[0][0] > hero[0][0] + 5:
        faults.append("the beast came at frame %d, the hero at %d" % (boss[0][0], hero[0][0]))
    if {s for _, s, _, _ in boss} != {5}:
        faults.append("the beast left its opening scene without flag 395: %s" % sorted({s for _, s, _, _ in boss}))
    if any(abs(x - HOME[0]) > 1 or abs(z - HOME[1]) > 1 for _, _, x, z in boss):
        faults.append("the beast moved from its home")
    late = [(y, on) for f, y, on in hero if f > FRAMES - 100]
    if not late or any(not on or abs(y - FLOOR) > 0.1 for y, on in late):
        faults.append("the hero does not stand on the arena's floor: %s" % late[:3])
    if first != second:
        faults.append("two runs trace different lines")
    return report(faults, "the beast in its opening scene from frame %d, the hero on the floor" % boss[0][0], work)


if __name__ == "__main__":
    sys.exit(main())
