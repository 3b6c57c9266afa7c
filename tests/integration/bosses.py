#!/usr/bin/env python3
"""The ring beast and the sleeping beast on map 0 from the outside.

    bosses.py VOSK WORKDIR

Reads where the hero stands at entry 0 of map 0 from the actors trace of a
short run, then runs `vosk --map 0 --spawn KIND@X,Y,Z --trace enemies FILE`:
- the ring beast (0x5C) 150 from the world origin, twice: without its fight
  flag it stays in one state for 300 frames, and both runs trace the same;
- the sleeping beast (0x5E) 200 east of the hero: it stays asleep (state 3)
  while the hero stands at the entry; 100 in front of him it wakes within
  30 frames;
- the dragon (0x5F) in its arena: the run ends well, and after its descent
  (state 17) it idles (state 1), never hit.
Exits 0 when all holds, 1 with the faults named.
"""

import re
import sys

from gamerun import finish, fresh_work, start

# The packs load first on the virtual clock: room for them to grow.
FRAMES = 400
HERO = re.compile(r"^(\d+) actors id=1 state=(-?\d+) pos=(-?[\d.]+),(-?[\d.]+),(-?[\d.]+) ")
BOSS = re.compile(r"^(\d+) enemies boss=(\w+) state=(\d+) pos=(-?[\d.]+),(-?[\d.]+),(-?[\d.]+)")


def bosses(lines, name):
    out = []
    for text in lines:
        m = BOSS.match(text)
        if m and m.group(2) == name:
            out.append((int(m.group(1)), int(m.group(3))))
    return out


def main():
    vosk, work = fresh_work("VOSK")
    # The hero is traced from frame 31 on; the beasts' runs go side by side.
    gnb = ["--spawn", "0x5C@150,0,0"]
    gnbRuns = start(vosk, work, "gnb-a", FRAMES, "enemies", gnb), start(vosk, work, "gnb-b", FRAMES, "enemies", gnb)
    ryuRun = start(vosk, work, "ryu", FRAMES, "enemies", ["--spawn", "0x5F@0,0,-100"])
    hero = [HERO.match(l) for l in finish(start(vosk, work, "entry", 60, "actors", []))]
    hero = [m for m in hero if m]
    if not hero:
        sys.exit("no hero in the trace")
    x, y, z = float(hero[0].group(3)), float(hero[0].group(4)), float(hero[0].group(5))
    faults = []

    byaRun = start(vosk, work, "bya", FRAMES, "enemies", ["--spawn", "0x5E@%.2f,%.2f,%.2f" % (x + 200.0, y, z)])
    nearRun = start(vosk, work, "bya-near", FRAMES, "enemies", ["--spawn", "0x5E@%.2f,%.2f,%.2f" % (x, y, z - 100.0)])
    first, second = finish(gnbRuns[0]), finish(gnbRuns[1])
    g = bosses(first, "gnb")
    if len(g) < 300:
        faults.append("the ring beast traced %d frames, not 300" % len(g))
    elif len({s for _, s in g[1:301]}) != 1:
        faults.append("the ring beast changes state without its fight flag: %s" % sorted({s for _, s in g}))
    if first != second:
        faults.append("two ring beast runs trace different lines")

    bya = finish(byaRun)
    b = bosses(bya, "bya")
    if not b:
        faults.append("no sleeping beast in the trace")
    elif any(s != 3 for _, s in b[1:]):
        faults.append("the sleeping beast wakes with the hero 200 away: %s" % sorted({s for _, s in b}))

    # Made with the hero 100 away, inside its waking range of 150: it aims
    # at the hero from its first step and wakes.
    near = bosses(finish(nearRun), "bya")
    woke = [f for f, s in near if s != 3]
    if not near:
        faults.append("no sleeping beast near the hero in the trace")
    elif not woke or woke[0] - near[0][0] > 30:
        faults.append("the sleeping beast 100 from the hero does not wake: %s" % sorted({s for _, s in near}))

    ryu = bosses(finish(ryuRun), "ryu")
    if not ryu:
        faults.append("no dragon in the trace")
    elif any(s != 1 for s in [s for _, s in ryu if s != 17]) or ryu[-1][1] != 1:
        faults.append("the dragon does more than idle, unhit: %s" % sorted({s for _, s in ryu}))
    if faults:
        print("\n".join(faults))
        return 1
    print("ring beast in state %d for %d frames; sleeping beast asleep for %d frames, awake after %d; "
          "dragon idle for %d frames" % (g[1][1], len(g) - 1, len(b) - 1, woke[0] - near[0][0],
                                         sum(1 for _, s in ryu if s == 1)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
