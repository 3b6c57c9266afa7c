#!/usr/bin/env python3
"""The opening movie's jingle: four rising notes, 44100 Hz mono 16-bit WAV."""
import math
import struct
import sys

RATE = 44100
NOTES = [(523.25, 0.5), (659.25, 0.5), (783.99, 0.5), (1046.5, 1.5)]

samples = []
for freq, seconds in NOTES:
    n = int(RATE * seconds)
    for i in range(n):
        env = min(1.0, i / 400.0) * min(1.0, (n - i) / 2000.0)
        samples.append(int(9000 * env * math.sin(2 * math.pi * freq * i / RATE)))
samples += [0] * (RATE // 2)

data = struct.pack("<%dh" % len(samples), *samples)
header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 1, 1, RATE, RATE * 2, 2, 16,
                     b"data", len(data))
with open(sys.argv[1], "wb") as f:
    f.write(header + data)
