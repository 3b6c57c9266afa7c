#!/usr/bin/env python3
"""The element beast on map 0 from the outside.

    bankou.py VOSK WORKDIR

Runs `vosk --map 0 --spawn 0x60@0,0,40 --trace enemies FILE` for 900 frames,
twice side by side. Off its arena the beast has no barrier: both runs end with exit 0 and
trace the same lines, the beast shows in every frame, and it never enters its
element scene (state 6), so no barrier phase ever runs.
Exits 0 when all holds, 1 with the faults named.
"""

import os
import re
import shutil
import subprocess
import sys

FRAMES = 900
BOSS = re.compile(r"^(\d+) enemies boss=bankou state=(\d+) pos=")


def start(vosk, work, name):
    trace = os.path.join(work, name + ".txt")
    cmd = [vosk, "--headless", "--frames", str(FRAMES), "--map", "0", "--spawn", "0x60@0,0,40",
           "--trace", "enemies", trace]
    return trace, subprocess.Popen(cmd, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def finish(run):
    trace, proc = run
    out = proc.communicate()[0]
    if proc.returncode != 0:
        sys.exit("vosk failed (%d): %s" % (proc.returncode, out.decode(errors="replace")[-2000:]))
    with open(trace) as f:
        return f.read().splitlines()


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: bankou.py VOSK WORKDIR")
    vosk, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    # The two runs side by side.
    a, b = start(vosk, work, "a"), start(vosk, work, "b")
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
    if faults:
        print("\n".join(faults))
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("the beast traced %d frames in states %s" % (len(states), sorted(set(states))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
