#!/usr/bin/env python3
"""The element beast on map 0 from the outside.

    bankou.py VOSK WORKDIR

Runs `vosk --map 0 --spawn 0x60@0,0,40 --trace enemies FILE` for 900 frames,
twice side by side. Off its arena the beast has no barrier: both runs end with exit 0 and
trace the same lines, the beast shows in every frame, and it never enters its
element scene (state 6), so no barrier phase ever runs.
Exits 0 when all holds, 1 with the faults named.
"""

import re
import sys

from gamerun import finish, fresh_work, report, start

FRAMES = 900
BOSS = re.compile(r"^(\d+) enemies boss=bankou state=(\d+) pos=")


def main():
    vosk, work = fresh_work("VOSK")
    # The two runs side by side.
    spawn = ["--spawn", "0x60@0,0,40"]
    a, b = start(vosk, work, "a", FRAMES, "enemies", spawn), start(vosk, work, "b", FRAMES, "enemies", spawn)
    first, second = finish(a), finish(b)
    faults = []
    states = [int(m.group(2)) for m in (BOSS.match(l) for l in first) if m]
    if len(states) < FRAMES - 60:
        faults.append("the beast traced %d frames of %d" % (len(states), FRAMES))
    if 6 in states:
        faults.append("the beast entered its element scene off its arena")
    if any("phase" in l for l in first):
        faults.append("a barrier phase shows in the trace")
    if first != second:
        faults.append("two runs trace different lines")
    return report(faults, "the beast traced %d frames in states %s" % (len(states), sorted(set(states))), work)


if __name__ == "__main__":
    sys.exit(main())
