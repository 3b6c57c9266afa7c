#!/usr/bin/env python3
"""The flyers on map 0 from the outside.

    flyers.py VOSK WORKDIR

Reads where the hero stands at entry 0 of map 0 from the actors trace of a
60-frame run, then runs side by side
`vosk --map 0 --spawn KIND@X,Y,Z --trace enemies FILE` for 600 frames with a bas (0x4D), a bal (0x4C) and a tob (0x4E) 30 units
from the hero and 20 above, and checks: each run exits 0 and traces its
kind; the bas leaves its first traced state within 200 frames; a second bas
run traces the same lines. Exits 0 when all holds, 1 with the faults named.
"""

import os
import re
import subprocess
import sys

from gamerun import fresh_work

FRAMES = 600
HERO = re.compile(r"^(\d+) actors id=1 state=-?\d+ pos=(-?[\d.]+),(-?[\d.]+),(-?[\d.]+) ")
FLYER = re.compile(r"^(\d+) enemies flyer kind=(0x[0-9A-F]{2}) state=(\d+) pos=")


def start(vosk, work, name, topics, extra, frames=FRAMES):
    trace = os.path.join(work, name + ".txt")
    cmd = [vosk, "--headless", "--frames", str(frames), "--map", "0", "--trace", topics, trace] + extra
    out = open(os.path.join(work, name + ".out"), "w+b")
    return name, trace, out, subprocess.Popen(cmd, cwd=work, stdout=out, stderr=subprocess.STDOUT)


def finish(run):
    name, trace, out, proc = run
    code = proc.wait()
    out.seek(0)
    text = out.read().decode(errors="replace")
    out.close()
    if code != 0:
        return None, "vosk %s exited %d: %s" % (name, code, text[-1000:])
    with open(trace) as f:
        return f.read().splitlines(), None


def main():
    vosk, work = fresh_work("VOSK")
    # The hero is traced from frame 31 on.
    lines, fault = finish(start(vosk, work, "entry", "actors", [], 60))
    if fault:
        sys.exit(fault)
    hero = [HERO.match(l) for l in lines if HERO.match(l)]
    if not hero:
        sys.exit("no hero in the trace")
    x, y, z = (float(hero[0].group(i)) for i in (2, 3, 4))
    at = "%.2f,%.2f,%.2f" % (x, y - 20.0, z - 30.0)
    faults, traces = [], {}
    # The runs are independent: all at once.
    runs = {kind: start(vosk, work, kind, "enemies", ["--spawn", kind + "@" + at]) for kind in ("0x4D", "0x4C", "0x4E")}
    runs["again"] = start(vosk, work, "0x4D-again", "enemies", ["--spawn", "0x4D@" + at])
    for kind in ("0x4D", "0x4C", "0x4E"):
        lines, fault = finish(runs[kind])
        if fault:
            faults.append(fault)
            continue
        traces[kind] = lines
        mine = [FLYER.match(l) for l in lines if FLYER.match(l) and FLYER.match(l).group(2) == kind]
        if not mine:
            faults.append("no %s in the trace" % kind)
        elif kind == "0x4D":
            begun, first = int(mine[0].group(1)), mine[0].group(3)
            left = [m for m in mine if m.group(3) != first]
            if not left or int(left[0].group(1)) - begun > 200:
                faults.append("the bas stays in state %s past 200 frames" % first)
    again, fault = finish(runs["again"])
    if fault:
        faults.append(fault)
    elif again != traces.get("0x4D"):
        faults.append("two bas runs trace different lines")
    if faults:
        print("\n".join(faults))
        return 1
    print("bas, bal and tob traced over %d frames; the bas runs repeat" % FRAMES)
    return 0


if __name__ == "__main__":
    sys.exit(main())
