#!/usr/bin/env python3
"""Every kind of the enemy factory's table spawns on map 0, from the outside.

    enemy_kinds.py VOSK WORKDIR

Runs `vosk --map 0 --spawn KIND@X,Y,Z ... --trace enemies FILE` once per
group of kinds below (a group's packs fit the field's package slots beside
map 0's own), a few units apart, and checks that each kind traces an
enemies line within 30 frames of the field's first, and that no pack or
model is missing. Kind 0x5D only loads the sleeping beast's pack (the table
gives it no class), so it must make nothing and load without a fault.
Exits 0 when all holds, 1 with the faults named.
"""

import os
import re
import subprocess
import sys

from gamerun import in_scratch

WITHIN = 30
FRAMES = 40 + WITHIN  # the field stands after its packs load

# The kinds by the packs they load: smo, bmo, ksi, suk and kmo with the kke's
# shared motions; the kke, yat, kbo and hal; the large kinds; the bosses (the
# dragon brings its commander's pack) and the crawler's other pack.
GROUPS = [
    [0x16, 0x17, 0x1C, 0x29, 0x3F, 0x47, 0x48, 0x49, 0x4A] + list(range(0x1D, 0x23)) + list(range(0x2A, 0x34)) +
    [0x40, 0x41, 0x42],
    list(range(0x23, 0x28)) + [0x43, 0x44] + list(range(0x34, 0x3E)) + [0x18, 0x19, 0x1A, 0x1B, 0x28, 0x45, 0x46,
                                                                        0x57, 0x58],
    [0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x55, 0x56, 0x59, 0x5A],
    [0x5B, 0x5C, 0x5D, 0x5E, 0x60],
    [0x5F, (0x59, 1)],
]
PACK_ONLY = {0x5D}
BOSSES = {"suz": 0x5B, "gnb": 0x5C, "bya": 0x5E, "ryu": 0x5F, "bankou": 0x60}
LINE = re.compile(r"^(\d+) enemies (?:id=\d+ |flyer )?(?:kind=0x([0-9A-F]{2})|boss=(\w+))")
FAULTS = re.compile(r"missing after its pack|not built yet|cannot open|missing file|stopping|slots are taken")


def spawn_word(entry, i):
    kind, variant = entry if isinstance(entry, tuple) else (entry, None)
    at = "@%d,-0.16,%d" % (20 + (i % 8) * 20, 400 + (i // 8) * 20)
    return ("0x%02X" % kind if variant is None else "0x%02X:%d" % (kind, variant)) + at, kind


def run_group(vosk, work, n, group):
    trace = os.path.join(work, "group%d.txt" % n)
    cmd = [vosk, "--headless", "--frames", str(FRAMES), "--host", work, "--map", "0", "--trace", "enemies", trace]
    kinds = []
    for i, entry in enumerate(group):
        word, kind = spawn_word(entry, i)
        cmd += ["--spawn", word]
        kinds.append(kind)
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    out = done.stdout.decode(errors="replace")
    faults = []
    if done.returncode != 0:
        return ["group %d: vosk failed (%d): %s" % (n, done.returncode, out[-1500:])]
    faults += ["group %d: %s" % (n, l) for l in out.splitlines() if FAULTS.search(l)]
    first, seen = None, {}
    with open(trace) as f:
        for text in f:
            frame = int(text.split(" ", 1)[0])
            first = frame if first is None else first
            m = LINE.match(text)
            if not m:
                continue
            kind = int(m.group(2), 16) if m.group(2) else BOSSES.get(m.group(3))
            seen.setdefault(kind, frame)
    for kind in sorted(set(kinds)):
        if kind in PACK_ONLY:
            if kind in seen:
                faults.append("kind 0x%02X makes an enemy; the table gives it only its pack" % kind)
        elif kind not in seen:
            faults.append("kind 0x%02X traces no enemies line" % kind)
        elif seen[kind] - first > WITHIN:
            faults.append("kind 0x%02X traces first at frame %d, the field stands from %d" % (kind, seen[kind], first))
    return faults


def check(vosk, work):
    faults = []
    for n, group in enumerate(GROUPS):
        faults += run_group(vosk, work, n, group)
    for fault in faults:
        print(fault)
    if not faults:
        print("%d kinds spawn on map 0" % len({spawn_word(e, 0)[1] for g in GROUPS for e in g} - PACK_ONLY))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(in_scratch(__doc__, "kinds", check))
