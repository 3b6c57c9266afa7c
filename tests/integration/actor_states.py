#!/usr/bin/env python3
"""Player 1's states on map 0 from the outside.

    actor_states.py VOSK WORKDIR

Writes a key recording that stands, runs east and lets go; replays it with
`vosk --map 0 --replay KEYS --trace player FILE --screenshot-at F`; then
checks player 1 in the trace: it spawns (102) at map 0's entry 0 facing
-0.70 and stands (103) at once; runs (105) from the first held frame; stops
(106) in the fourth frame after the stick is let go, the slide going on
east; stands (103) again once the stop's slow-down has run out and stays
still. The screenshot taken while it stands shows the hero's orange near the
centre of the view. Exits 0 when all holds, 1 with the faults named.
"""

import os
import struct
import sys

from gamerun import failed, in_scratch, replay, topic_lines

RIGHT = 0x4
STAND, HOLD, AFTER = 40, 60, 60
WALK = [(STAND, 0), (HOLD, RIGHT), (AFTER, 0)]
ENTRY = (70.56, 526.71)  # map 0's entry 0 (x, z)
ENTRY_YAW = -0.70
# The stop takes 0.052 a step off the run's speed of about 1.
STOP_STEPS = 20
SHOT = 39  # a frame while it stands at the entry (the field stands from frame 35)


def read_trace(path):
    """Player 1's (frame, state, (x, z), yaw) per trace line."""
    steps = []
    for frame, keys in topic_lines(path, "player"):
        if keys.get("id") == "1":
            x, _, z = (float(a) for a in keys["pos"].split(","))
            steps.append((frame, int(keys["state"]), (x, z), float(keys["yaw"])))
    return steps


def changes(steps):
    """(frame, state) where player 1's state changes, the first line included."""
    out = []
    for frame, state, _, _ in steps:
        if not out or out[-1][1] != state:
            out.append((frame, state))
    return out


def orange_near_centre(path):
    """Pixels of the hero's orange in the middle of a 480 x 272 BMP."""
    with open(path, "rb") as f:
        bmp = f.read()
    if len(bmp) != 54 + 480 * 272 * 3:
        return -1
    count = 0
    for y in range(272 // 2 - 60, 272 // 2 + 60):
        row = 54 + (271 - y) * 480 * 3  # rows run bottom to top
        for x in range(240 - 80, 240 + 80):
            b, g, r = struct.unpack_from("<BBB", bmp, row + x * 3)
            count += r > 120 and r > g + 30 and g > b + 20
    return count


def check(vosk, work):
    trace = os.path.join(work, "player.txt")
    if failed(replay(vosk, work, WALK, "stop", ["--trace", "player", trace, "--screenshot-at", str(SHOT)])):
        return 1
    steps = read_trace(trace)
    seen = changes(steps)
    print("player 1's states (frame, state): %s" % seen)
    faults = []
    if len(seen) < 2 or seen[0][1] != 102 or seen[1][1] != 103:
        faults.append("player 1 does not spawn (102) and then stand (103)")
    elif steps:
        _, _, (x, z), yaw = steps[0]
        if abs(x - ENTRY[0]) > 0.5 or abs(z - ENTRY[1]) > 0.5 or abs(yaw - ENTRY_YAW) > 0.01:
            faults.append("player 1 spawns at (%.2f, %.2f) facing %.3f, not at entry 0" % (x, z, yaw))
    press, release = STAND + 1, STAND + HOLD + 1
    want = [(press, 105), (release + 3, 106)]
    if [s for s in seen if s[0] >= press][:2] != want:
        faults.append("expected the run (105) from frame %d and the stop (106) from frame %d" % (press, release + 3))
    before = [s for s in seen[1:] if s[0] < press]
    if any(state != 103 for _, state in before):
        faults.append("player 1 does not stand (103) before the run")
    stand = [f for f, state in seen if state == 103 and f > release]
    if not stand:
        faults.append("player 1 never leaves the stop (106) for standing (103)")
    # The frames between the let-go and the stop already slow the run down.
    elif not release + 3 + STOP_STEPS - 6 <= stand[0] <= release + 3 + STOP_STEPS + 12:
        faults.append("standing (103) from frame %d, %d steps after the stop began" % (stand[0], stand[0] - release))
    else:
        last = [s for s in seen if s[0] > stand[0]]
        if last:
            faults.append("after the stop player 1 changes state again: %s" % last)
        still = {p for f, _, p, _ in steps if f >= stand[0]}
        if len(still) != 1:
            faults.append("player 1 moves while standing: %d positions" % len(still))
        ran = [p for f, _, p, _ in steps if f in (press - 1, release, stand[0])]
        if len(ran) == 3:
            if ran[1][0] - ran[0][0] < 60:
                faults.append("player 1 ran only %.1f east" % (ran[1][0] - ran[0][0]))
            if ran[2][0] <= ran[1][0]:
                faults.append("the stop does not slide on east")
    shot = os.path.join(work, "vosk%05d.bmp" % (SHOT - 1))
    orange = orange_near_centre(shot) if os.path.exists(shot) else -1
    if orange < 50:
        faults.append("the screenshot shows %d pixels of the hero's orange near the centre" % orange)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(in_scratch(__doc__, "stop", check))
