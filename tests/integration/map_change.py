#!/usr/bin/env python3
"""Map 0's exit leads to map 10, from the outside.

    map_change.py VOSK VOSKTOOL FILES DISC WALKS SCRIPT WORKDIR

Builds a disc from the sample's own files (FILES, the archive's tree, and DISC,
the disc folder) with the scenario SCRIPT in place of dvdtest/event.sc1: New
Game on map 0, whose exit 0 requests map 10 at its entry. Replays the road
(WALKS/road.keys: New Game, the greeting closed, on to map 0's map-change
patch, then on with the pad held) headless with `--trace process,actors` and
checks that after the exit the field stands again with player 1 at map 10's
entry (the origin), then walks on map 10's floor and stays inside its walls.
Exits 0 when all holds, 1 with the faults named.
"""

import os
import re
import shutil
import subprocess
import sys

from gamerun import fresh_work, report

FRAMES = 1700
ACTOR = re.compile(r"^(\d+) actors id=1 state=\d+ pos=(-?[\d.]+),(-?[\d.]+),(-?[\d.]+) .* ground=(\d)")
STATE = re.compile(r"^(\d+) process field-state=(\d+)")
# Map 10's walls (data/sample/field/map10.py) less the hero's radius.
INSIDE = (-120.0, 120.0, -420.0, 60.0)


def main():
    vosk, tool, files, disc, walks, script, work = fresh_work("VOSK", "VOSKTOOL", "FILES", "DISC", "WALKS", "SCRIPT")
    tree, folder = os.path.join(work, "files"), os.path.join(work, "disc")
    shutil.copytree(files, tree)
    shutil.copytree(disc, folder)
    shutil.copy(script, os.path.join(tree, "dvdtest", "event.sc1"))
    subprocess.run([tool, "archive", "create", tree, os.path.join(folder, "PSP_GAME", "USRDIR", "REZOZIZ.ODO")],
                   check=True, stdout=subprocess.DEVNULL)
    trace = os.path.join(work, "trace.txt")
    done = subprocess.run([vosk, "--disc", folder, "--host", work, "--headless", "--frames", str(FRAMES), "--replay",
                           os.path.join(walks, "road.keys"), "--trace", "process,actors", trace],
                          cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    out = done.stdout.decode(errors="replace")
    if done.returncode != 0:
        sys.exit("vosk failed (%d):\n%s" % (done.returncode, out[-2000:]))
    with open(trace) as f:
        lines = f.read().splitlines()
    hero = {}
    for m in (ACTOR.match(l) for l in lines):
        if m:
            hero[int(m.group(1))] = (float(m.group(2)), float(m.group(3)), float(m.group(4)), m.group(5) == "1")
    play = [int(m.group(1)) for m in (STATE.match(l) for l in lines) if m and m.group(2) == "2"]
    faults = []
    if "map 10 lacks" in out:
        faults.append("map 10's loader missed a file:\n" + out[-1500:])
    if len(play) < 2:
        return report(["the field never came back to free play after the exit: %s" % play])
    # Map 0's entry lies far from the origin, map 10's is the origin.
    at_entry = [f for f in sorted(hero) if f > play[0] and hero[f][0] ** 2 + hero[f][2] ** 2 < 1.0]
    first = at_entry[0] if at_entry else None
    if first is None:
        return report(["player 1 never stood at map 10's entry after the exit"])
    before = [f for f in hero if f < first]
    if before and hero[max(before)][0] ** 2 + hero[max(before)][2] ** 2 < 10000.0:
        faults.append("player 1 was near the origin already before the exit (frame %d)" % max(before))
    after = [hero[f] for f in sorted(hero) if f > first + 30]
    if not after:
        faults.append("no frames traced on map 10")
    if any(not on or abs(y) > 0.05 for _, y, _, on in after):
        faults.append("player 1 left map 10's floor: %s" % [a for a in after if not a[3] or abs(a[1]) > 0.05][:3])
    if any(not (INSIDE[0] < x < INSIDE[1] and INSIDE[2] < z < INSIDE[3]) for x, _, z, _ in after):
        faults.append("player 1 walked out through map 10's walls")
    x, _, z, _ = after[-1] if after else (0, 0, 0, 0)
    if x * x + z * z < 400.0:
        faults.append("player 1 did not walk on map 10 (ended at %.2f, %.2f)" % (x, z))
    return report(faults, "map 10 from frame %d, player 1 walked to (%.2f, %.2f)" % (first, x, z), work)


if __name__ == "__main__":
    sys.exit(main())
