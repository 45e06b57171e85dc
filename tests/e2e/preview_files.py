#!/usr/bin/env python3
"""Writes the preview end-to-end fixtures: a level file (TVLN version 2) and a texture pack (TVTX)
of 16 images. Usage: preview_files.py LEVEL PACK"""
import struct
import sys

level_path, pack_path = sys.argv[1], sys.argv[2]

grid = bytearray(1024)
for i in range(32):
    grid[i] = 1
    grid[i + 31 * 32] = 2
    grid[i * 32] = 3
    grid[31 + i * 32] = 4
for x, y, v in [(8, 4, 5), (6, 6, 8), (12, 3, 7), (10, 10, 9), (4, 9, 11), (14, 6, 12), (7, 12, 6)]:
    grid[x + y * 32] = v
entities = [
    (9 * 64 + 32, 5 * 64 + 32, 11, 0),
    (7 * 64 + 16, 6 * 64 + 40, 12, 0x18000),
    (10 * 64, 8 * 64, 13, 0x8000),
    (5 * 64 + 32, 8 * 64 + 32, 14, 0),
]
header = struct.pack("<4sHHHHHHHIIHHHH4s", b"TVLN", 2, 32, 32, 3, 5, 20, len(entities),
                     0x203040, 0x504030, 0, 0, 0, 0, b"\0\0\0\0")
with open(level_path, "wb") as f:
    f.write(header + bytes(grid))
    for x, y, sprite, scale in entities:
        f.write(struct.pack("<iiIiII", x, y, sprite, scale, 0, 0))

with open(pack_path, "wb") as f:
    f.write(struct.pack("<4sHH", b"TVTX", 1, 16))
    for k in range(16):
        texels = bytearray()
        for r in range(128):
            for c in range(128):
                v = ((r * 7 + c * 13 + k * 29) & 0xFF) << 16 | ((r ^ c) & 0xFF) << 8 | (k * 16)
                if k >= 11 and (r - 64) ** 2 + (c - 64) ** 2 > 3600:
                    v = 0xFF00FF   # sprites: transparent outside a disc
                texels += struct.pack("<I", v)
        f.write(texels)
