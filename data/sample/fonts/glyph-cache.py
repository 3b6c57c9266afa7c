#!/usr/bin/env python3
# Writes glyph-cache.png: the empty 256 x 256 picture the picture fonts write
# their glyphs into. Its 16 colours are those of the rimmed glyphs that
# `vosktool font build --outline` writes: 0 clear, 1-5 black at alpha 51 v
# (the rim, so white letters read on the talk window's light fill and on the
# sky alike), 6-15 opaque grey 25.5 (v - 5) up to white. Sorted by their
# packed value they keep this order, which the picture tool's palette keeps.
# Run by hand; the PNG is committed.
import struct, zlib

size = 256
rows = []
for y in range(size):
    row = bytearray([0])  # filter: none
    for x in range(size):
        if y == 0 and 1 <= x <= 5:
            row += bytes([0, 0, 0, 51 * x])
        elif y == 0 and 6 <= x < 16:
            g = (255 * (x - 5)) // 10
            row += bytes([g, g, g, 255])
        else:
            row += bytes([255, 255, 255, 0])
    rows.append(bytes(row))

def chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))

png = b'\x89PNG\r\n\x1a\n'
png += chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(b''.join(rows), 9))
png += chunk(b'IEND', b'')
open(__file__.replace('.py', '.png'), 'wb').write(png)
