#!/usr/bin/env python3
"""Player 1's common states on map 0 from the outside.

    actor_states.py VOSK WORKDIR

Writes a key recording that stands, walks east and lets go; replays it with
`vosk --map 0 --replay KEYS --trace actors FILE`; then checks player 1's
states in the trace: idle (1) before the walk, move (2) from the first held
frame, stop (3) from the frame the stick is let go, then idle again within
the stop's slow-down, standing still from then on. Exits 0 when all holds, 1
with the faults named.
"""

import os
import shutil
import subprocess
import sys
import tempfile

from actor_walk import key_file

RIGHT = 0x4
STAND, HOLD, AFTER = 40, 60, 60
WALK = [(STAND, 0), (HOLD, RIGHT), (AFTER, 0)]
# The stop slows by 0.048 a step from the walk's 0.5.
STOP_STEPS = 11


def read_trace(path):
    """Player 1's (frame, state, (x, z)) per traced step."""
    steps = []
    with open(path) as f:
        for line in f:
            part = line.split()
            if len(part) < 3 or part[1] != "actors":
                continue
            keys = dict(kv.split("=", 1) for kv in part[2:])
            if keys.get("id") != "1":
                continue
            x, _, z = (float(a) for a in keys["pos"].split(","))
            steps.append((int(part[0]), int(keys["state"]), (x, z)))
    return steps


def changes(steps):
    """(frame, state) where player 1's state changes, the first step included."""
    out = []
    for frame, state, _ in steps:
        if not out or out[-1][1] != state:
            out.append((frame, state))
    return out


def check(vosk, work):
    keys, trace = os.path.join(work, "stop.keys"), os.path.join(work, "actors.txt")
    with open(keys, "wb") as f:
        f.write(key_file(WALK))
    frames = sum(n for n, _ in WALK)
    run = subprocess.run([vosk, "--headless", "--frames", str(frames), "--host", work, "--map", "0", "--replay", keys,
                          "--trace", "actors", trace], capture_output=True, text=True)
    if run.returncode != 0:
        print("vosk failed (%d):\n%s%s" % (run.returncode, run.stdout, run.stderr))
        return 1
    steps = read_trace(trace)
    seen = changes(steps)
    print("player 1's states (frame, state): %s" % seen)
    faults = []
    press, release = STAND + 1, STAND + HOLD + 1
    want = [(press, 2), (release, 3)]
    if [s for s in seen if s[0] >= press][:2] != want:
        faults.append("expected move (2) from frame %d and stop (3) from frame %d" % (press, release))
    before = [s for s in seen if s[0] < press]
    if not before or any(state != 1 for _, state in before):
        faults.append("player 1 does not stand idle (1) before the walk")
    idle = [f for f, state in seen if state == 1 and f > release]
    if not idle:
        faults.append("player 1 never leaves the stop state (3) for idle (1)")
    elif not release + STOP_STEPS - 2 <= idle[0] <= release + STOP_STEPS + 2:
        faults.append("idle (1) from frame %d, %d steps after the stop began" % (idle[0], idle[0] - release))
    else:
        last = [s for s in seen if s[0] > idle[0]]
        if last:
            faults.append("after the stop player 1 changes state again: %s" % last)
        still = {p for f, _, p in steps if f >= idle[0]}
        if len(still) != 1:
            faults.append("player 1 moves while idle: %d positions" % len(still))
        walked = [p for f, _, p in steps if f in (press - 1, idle[0])]
        if len(walked) == 2 and walked[1][0] - walked[0][0] < 30:
            faults.append("player 1 walked only %.1f east" % (walked[1][0] - walked[0][0]))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip())
        return 2
    vosk, parent = sys.argv[1:]
    os.makedirs(parent, exist_ok=True)
    work = tempfile.mkdtemp(prefix="stop-", dir=parent)  # runs at the same time keep apart
    try:
        return check(vosk, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
