#!/usr/bin/env python3
"""The hero's chain strikes a kke on map 0, from the outside.

    hero_chain.py VOSK WORKDIR

Makes a kke 8 units beside the hero at entry 0 of map 0 and replays keys
that draw the sword (CANCEL) and then start and press on a chain (CANCEL
again and again), tracing `player` and `enemies`. Checks that the hero
enters the chain (state 108) with a technique's attack windows opening
there (the player trace's `windows` low byte), and that the kke's HP falls
on a frame when a window is open: the technique motion ran through its
windows and the blow landed. Exits 0 when all holds, 1 with the faults named.
"""

import os
import sys

from gamerun import failed, in_scratch, replay

CANCEL = 0x20
ENTRY = (70.56, -0.16, 526.71)  # map 0's entry 0
KKE = (ENTRY[0], ENTRY[1], ENTRY[2] - 8.0)
# Stand, draw, then a press every 15 frames while the chain runs.
WALK = [(59, 0), (5, CANCEL), (35, 0)] + [(5, CANCEL), (10, 0)] * 6
CHAIN = 108


def read(path):
    """Player 1's (state, windows) and the kke's HP per frame."""
    player, hp = {}, {}
    with open(path) as f:
        for line in f:
            part = line.split()
            if len(part) < 3:
                continue
            keys = dict(kv.split("=", 1) for kv in part[2:] if "=" in kv)
            frame = int(part[0])
            if part[1] == "player" and keys.get("id") == "1":
                player[frame] = (int(keys["state"]), int(keys.get("windows", "0"), 16))
            elif part[1] == "enemies" and keys.get("kind") == "0x23":
                hp[frame] = int(keys["hp"])
    return player, hp


def check(vosk, work):
    trace = os.path.join(work, "trace.txt")
    if failed(replay(vosk, work, WALK, "chain", ["--spawn", "0x23@%.2f,%.2f,%.2f" % KKE, "--trace", "player,enemies",
                                                 trace])):
        return 1
    player, hp = read(trace)
    faults = []
    chain = [f for f, (state, _) in sorted(player.items()) if state == CHAIN]
    opened = [f for f in chain if player[f][1] & 0xFF]
    if not chain:
        faults.append("the hero never enters the chain (state %d)" % CHAIN)
    elif not opened:
        faults.append("no attack window opens in the chain (frames %d..%d)" % (chain[0], chain[-1]))
    if not hp:
        faults.append("no kke in the enemies trace")
    struck = [f for f in sorted(hp) if f - 1 in hp and hp[f] < hp[f - 1]]
    landed = [f for f in struck if player.get(f, (0, 0))[1] & 0xFF]
    if hp and not landed:
        faults.append("the kke's HP never falls while a window is open (falls at %s, windows open at %s)" %
                      (struck[:5], opened[:5]))
    for fault in faults:
        print(fault)
    if not faults:
        print("chain from frame %d, windows open from %d, the kke struck at frame %d (HP %d to %d)" %
              (chain[0], opened[0], landed[0], hp[landed[0] - 1], hp[landed[0]]))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(in_scratch(__doc__, "chain", check))
