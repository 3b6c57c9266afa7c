#!/usr/bin/env python3
# Writes glyph-cache.png: the empty 256 x 256 picture the picture fonts write
# their glyphs into. Its 16 colours are white with alpha 0, 17, ..., 255, so
# the 4-bit palette made from it maps a glyph's coverage v to alpha 17 v.
# Run by hand; the PNG is committed.
import struct, zlib

size = 256
rows = []
for y in range(size):
    row = bytearray([0])  # filter: none
    for x in range(size):
        alpha = 17 * x if y == 0 and x < 16 else 0
        row += bytes([255, 255, 255, alpha])
    rows.append(bytes(row))

def chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))

png = b'\x89PNG\r\n\x1a\n'
png += chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(b''.join(rows), 9))
png += chunk(b'IEND', b'')
open(__file__.replace('.py', '.png'), 'wb').write(png)
