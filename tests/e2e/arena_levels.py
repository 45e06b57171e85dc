#!/usr/bin/env python3
# Writes two small linked level files into ASSETS_DIR for the replay tests: arena.dat (doors,
# glass, pickups, an enemy, a key, an automatic cutscene with a caption, a sound and fades, a
# portal with a fade) and arena2.dat (enemies next to the arrival cell, a portal back). Each is
# written as a level source and compiled with torva-level ($TORVA_LEVEL, default the Linux build's).
import os, subprocess, sys, tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
TOOL = os.environ.get("TORVA_LEVEL", os.path.join(ROOT, "build", "linux", "torva-level"))

def room():
    rows = [["1"] * 32] + [["1"] + ["."] * 30 + ["1"] for _ in range(30)] + [["1"] * 32]
    return rows

def compile_level(source, out):
    with tempfile.NamedTemporaryFile("w", suffix=".toml", delete=False, encoding="utf-8") as f:
        f.write(source)
    try:
        subprocess.run([TOOL, "compile", f.name, "-o", out], check=True)
    finally:
        os.remove(f.name)

def source(rows, header, records):
    grid = "grid = [\n" + "".join('  "%s",\n' % "".join(r) for r in rows) + "]\n"
    return header + grid + "".join("\n[[%s]]\n%s\n" % kind_body for kind_body in records)

a = room()
for x in range(1, 31):
    a[4][x] = str(2 + x % 3)           # a wall of mixed textures below the corridor
a[2][6] = "D"                          # a closed door across the corridor
a[3][3] = "G"                          # a glass pane
a[2][12] = "P"                         # the portal cell
a[1][9] = "7"
arena = source(a, "start = { x = 2, y = 2, angle = 0 }\nceiling = 0x403020\nfloor = 0x202830\nautostart = true\n", [
    ("entity", 'cell = [3, 2]\nsprite = 15'),                          # ammunition on the way
    ("entity", 'cell = [4, 3]\nsprite = 14'),                          # health
    ("entity", 'cell = [9, 7]\nsprite = 13'),                          # an enemy behind the long wall
    ("entity", 'cell = [5, 1]\nsprite = 11\nkind = "key"'),            # a key
    ("entity", 'cell = [2, 3]\nsprite = 9\nkind = "none"\nhitPoints = 1'),   # scenery
    ("portal", 'cell = [12, 2]\nlevel = "arena2.dat"\ndest = [3, 3]\nangle = 128\nfade = true'),
    ("text", 'text = "Welcome to the arena\\nMind the door"'),
    ("text", 'id = "beep"\ntext = "beep.wav"'),
    ("event", 'tick = 0\nop = "ShowCaption"\ntext = 0\nticks = 60'),
    ("event", 'tick = 0\nop = "PlaySound"\nsound = "beep"\nloop = false'),
    ("event", 'tick = 0\nop = "MoveCamera"\nx = 352\ny = 160\nticks = 40'),
    ("event", 'tick = 40\nop = "TurnCamera"\nangle = 64\nticks = 20'),
    ("event", 'tick = 60\nop = "FadeScreen"\nlevel = 8\nticks = 10'),    # fade half way
    ("event", 'tick = 70\nop = "FadeScreen"\nlevel = 0\nticks = 10'),    # and back
    ("event", 'tick = 80\nop = "PlaySound"\nsound = "beep"\nloop = true'),
    ("event", 'tick = 90\nop = "PlaySound"\nsound = "stop"'),
    ("event", 'tick = 90\nop = "End"'),
])

b = room()
b[1][1] = "P"
arena2 = source(b, "start = { x = 3, y = 3, angle = 128 }\n", [
    ("entity", 'cell = [5, 3]\nsprite = 13'),
    ("entity", 'cell = [3, 6]\nsprite = 13'),
    ("entity", 'cell = [6, 6]\nsprite = 14'),
    ("portal", 'cell = [1, 1]\nlevel = "arena.dat"\ndest = [2, 2]\nfade = false'),
])

d = sys.argv[1]
compile_level(arena, os.path.join(d, "arena.dat"))
compile_level(arena2, os.path.join(d, "arena2.dat"))
