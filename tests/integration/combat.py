#!/usr/bin/env python3
"""A large enemy's blow on the hero on map 0, from the outside.

    combat.py VOSK WORKDIR

Runs `vosk --map 0 --spawn 0x59@95,-0.16,540 --trace status,hud,sound FILE`
(the crawler a stride from the hero at entry 0) and checks the trace: the
status's HP falls below where it starts and the HUD's HP follows it, a damage
number in the player's colour shows the blow, and the crawler's own sounds
(SE ids 94..140, from the banks in map 0's pack) play.
Exits 0 when all holds, 1 with the faults named.
"""

import re
import sys

from gamerun import finish, fresh_work, start

FRAMES = 260
STATUS = re.compile(r"^(\d+) status hp=(\d+) ")
HUD = re.compile(r"^(\d+) hud .* hp=(\d+)")
DAMAGE = re.compile(r"^(\d+) status damage=(\d+) colour=(\d+) ")
SOUND = re.compile(r"^(\d+) sound se id=(\d+) handle=(-?\d+)")


def main():
    vosk, work = fresh_work("VOSK")
    lines = finish(start(vosk, work, "sas", FRAMES, "status,hud,sound", ["--spawn", "0x59@95,-0.16,540"]))
    status = [(int(m.group(1)), int(m.group(2))) for m in map(STATUS.match, lines) if m]
    hud = [(int(m.group(1)), int(m.group(2))) for m in map(HUD.match, lines) if m]
    damage = [(int(m.group(1)), int(m.group(2)), int(m.group(3))) for m in map(DAMAGE.match, lines) if m]
    sounds = [(int(m.group(1)), int(m.group(2))) for m in map(SOUND.match, lines) if m and int(m.group(3)) >= 0]
    faults = []
    if not status:
        faults.append("no status lines")
    elif min(h for _, h in status) >= status[0][1]:
        faults.append("the hero's HP stays at %d" % status[0][1])
    if not hud or not status or min(h for _, h in hud) >= status[0][1]:
        faults.append("the HUD's HP never falls")
    if not any(n > 0 and c == 0 for _, n, c in damage):
        faults.append("no damage number on the hero: %s" % damage)
    enemy = sorted({i for _, i in sounds if 94 <= i <= 140})
    if not enemy:
        faults.append("no enemy sound in the trace: %s" % sorted({i for _, i in sounds}))
    if faults:
        print("\n".join(faults))
        return 1
    hit = next(f for f, h in status if h < status[0][1])
    print("HP %d -> %d from frame %d; number %d at frame %d; enemy sounds %s" %
          (status[0][1], status[-1][1], hit, damage[0][1], damage[0][0], enemy))
    return 0


if __name__ == "__main__":
    sys.exit(main())
