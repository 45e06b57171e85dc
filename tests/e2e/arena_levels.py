#!/usr/bin/env python3
# Writes two small linked level files into ASSETS_DIR for the replay tests: arena.dat (doors,
# glass, pickups, an enemy, a key, an automatic cutscene with a caption, a sound and fades, a
# portal with a fade) and arena2.dat (enemies next to the arrival cell, a portal back).
import struct, sys

def level(grid, start, entities, portals, events, texts, flags, ceiling, floor):
    out = b"TVLN" + struct.pack("<HHHHHHHIIHHHH4x", 4, 32, 32, start[0], start[1], start[2],
                                len(entities), ceiling, floor, len(portals), len(events),
                                len(texts), flags)
    out += bytes(grid)
    for x, y, sprite, behavior in entities:
        out += struct.pack("<iiIiII", x, y, sprite, 0, 0, behavior)
    for cx, cy, name, dx, dy, da, fade in portals:
        out += struct.pack("<BB32sHHHBB", cx, cy, name.encode(), dx, dy, da, fade, 0)
    for tick, op, flag, p0, p1, p2 in events:
        out += struct.pack("<HBBIII", tick, op, flag, p0 & 0xFFFFFFFF, p1, p2)
    for t in texts:
        out += struct.pack("96s", t.encode("cp1251"))
    assert len(out) == 1062 + 24 * len(entities) + 42 * len(portals) + 16 * len(events) + 96 * len(texts)
    return out

def room():
    g = [0] * 1024
    for i in range(32):
        for c in (i, i + 31 * 32, i * 32, i * 32 + 31):
            g[c] = 1
    return g

def centre(cx, cy):
    return cx * 64 + 32, cy * 64 + 32

a = room()
for x in range(1, 31):
    a[x + 4 * 32] = 2 + x % 3          # a wall of mixed textures below the corridor
a[6 + 2 * 32] = 5                       # a closed door across the corridor
a[3 + 3 * 32] = 8                       # a glass pane
a[12 + 2 * 32] = 10                     # the portal cell
a[9 + 1 * 32] = 7
arena = level(
    a, (2, 2, 0),
    [(*centre(3, 2), 15, 0),            # ammunition on the way
     (*centre(4, 3), 14, 0),            # health
     (*centre(9, 7), 13, 0),            # an enemy behind the long wall
     (*centre(5, 1), 11, 4),            # a key
     (*centre(2, 3), 9, 256)],          # scenery
    [(12, 2, "arena2.dat", 3, 3, 128, 1)],
    [(0, 4, 0, 0, 60, 0),               # caption for 60 ticks
     (0, 6, 0, 1, 0, 0),                # play beep.wav once
     (0, 2, 0, 352, 160, 40),           # move the camera
     (40, 3, 0, 64, 20, 0),             # turn
     (60, 7, 0, 8, 10, 0),              # fade half way
     (70, 7, 0, 0, 10, 0),              # and back
     (80, 6, 1, 1, 0, 0),               # loop the sound
     (90, 6, 0, -1, 0, 0),              # stop it
     (90, 0, 0, 0, 0, 0)],
    ["Welcome to the arena\nMind the door", "beep.wav"], 1, 0x403020, 0x202830)

b = room()
b[1 + 1 * 32] = 10
arena2 = level(
    b, (3, 3, 128),
    [(*centre(5, 3), 13, 0), (*centre(3, 6), 13, 0), (*centre(6, 6), 14, 0)],
    [(1, 1, "arena.dat", 2, 2, 0, 0)], [], [], 0, 0x383838, 0x222222)

d = sys.argv[1]
open(d + "/arena.dat", "wb").write(arena)
open(d + "/arena2.dat", "wb").write(arena2)
