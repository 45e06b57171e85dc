#!/usr/bin/env python3
"""Writes the preview end-to-end fixtures: a level file (version 2, compiled from its source with
torva-level, $TORVA_LEVEL or the Linux build's) and a texture pack (TVTX) of 16 images.
Usage: preview_files.py LEVEL PACK"""
import os
import struct
import subprocess
import sys
import tempfile

level_path, pack_path = sys.argv[1], sys.argv[2]
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
TOOL = os.environ.get("TORVA_LEVEL", os.path.join(ROOT, "build", "linux", "torva-level"))
CELLS = ".1234Dd7G9PVWXYZ"   # the source's character of each cell value

grid = [0] * 1024
for i in range(32):
    grid[i] = 1
    grid[i + 31 * 32] = 2
    grid[i * 32] = 3
    grid[31 + i * 32] = 4
for x, y, v in [(8, 4, 5), (6, 6, 8), (12, 3, 7), (10, 10, 9), (4, 9, 11), (14, 6, 12), (7, 12, 6)]:
    grid[x + y * 32] = v
entities = [
    (9 * 64 + 32, 5 * 64 + 32, 11, "0.0"),
    (7 * 64 + 16, 6 * 64 + 40, 12, "1.5"),
    (10 * 64, 8 * 64, 13, "0.5"),
    (5 * 64 + 32, 8 * 64 + 32, 14, "0.0"),
]
source = "version = 2\nstart = { x = 3, y = 5, angle = 20 }\nceiling = 0x203040\nfloor = 0x504030\ngrid = [\n"
source += "".join('  "%s",\n' % "".join(CELLS[grid[x + y * 32]] for x in range(32)) for y in range(32)) + "]\n"
for x, y, sprite, scale in entities:
    source += "\n[[entity]]\nx = %d\ny = %d\nsprite = %d\nscale = %s\nbehavior = 0\n" % (x, y, sprite, scale)
with tempfile.NamedTemporaryFile("w", suffix=".toml", delete=False) as f:
    f.write(source)
try:
    subprocess.run([TOOL, "compile", f.name, "-o", level_path], check=True)
finally:
    os.remove(f.name)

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
