#!/usr/bin/env python3
"""The fire bird from outside: `vosk --map 0 --spawn 0x5B@X,Y,Z` runs 600
frames with exit 0 and gives the same frame hash twice, and a dump of frame
300 read with `vosktool ge disasm` switches the frame buffer to the 128-wide
shadow target at 0x174000 and back to a 512-wide colour buffer.

    boss_suz.py VOSK VOSKTOOL WORKDIR
"""

import os
import re
import shutil
import subprocess
import sys

FRAMES = 600
SPAWN = ["--spawn", "0x5B@70,-260,480"]
HASH = re.compile(r"frame hash: ([0-9a-f]+)")
BUFFER = re.compile(r"FRAME_BUFFER 0x([0-9a-f]+)")
WIDTH = re.compile(r"FRAME_WIDTH 0x([0-9a-f]+)")


def start(vosk, work, extra, frames=FRAMES):
    cmd = [vosk, "--headless", "--frames", str(frames), "--map", "0"] + SPAWN + extra
    return subprocess.Popen(cmd, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def finish(proc):
    text = proc.communicate()[0].decode(errors="replace")
    if proc.returncode != 0:
        sys.exit("vosk failed (%d): %s" % (proc.returncode, text[-2000:]))
    m = HASH.search(text)
    if not m:
        sys.exit("no frame hash in: " + text[-2000:])
    return m.group(1)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: boss_suz.py VOSK VOSKTOOL WORKDIR")
    vosk, tool, work = (os.path.abspath(a) for a in sys.argv[1:])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    # The three runs side by side; the dump's stops a frame past its own (the
    # last frame quits before its list is captured).
    dump = os.path.join(work, "dump")
    runs = [start(vosk, work, []), start(vosk, work, []), start(vosk, work, ["--ge-dump-at", "300", dump], 301)]
    first, second, _ = (finish(p) for p in runs)
    if first != second:
        sys.exit("frame hashes differ: %s, %s" % (first, second))
    files = sorted(f for f in os.listdir(dump) if f.endswith(".gedump"))
    if not files:
        sys.exit("no dump in " + dump)
    done = subprocess.run([tool, "ge", "disasm", os.path.join(dump, files[0])], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=300)
    if done.returncode != 0:
        sys.exit("ge disasm failed: " + done.stdout.decode(errors="replace")[-2000:])
    targets = []
    for line in done.stdout.decode(errors="replace").splitlines():
        b, w = BUFFER.search(line), WIDTH.search(line)
        if b:
            targets.append([int(b.group(1), 16), None])
        elif w and targets:
            targets[-1][1] = int(w.group(1), 16)
    shadow = [i for i, t in enumerate(targets) if t == [0x174000, 128]]
    if not shadow:
        sys.exit("no switch to the shadow target: %s" % targets)
    after = targets[shadow[0] + 1:]
    if not after or after[0][1] != 512 or after[0][0] not in (0, 0x88000):
        sys.exit("the shadow target is not left for a colour buffer: %s" % targets)
    print("suz: hash %s twice; frame buffer 0x174000 then 0x%x" % (first, after[0][0]))


if __name__ == "__main__":
    main()
