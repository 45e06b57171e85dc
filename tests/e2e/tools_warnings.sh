#!/usr/bin/env bash
# torva-level's warnings: each rule on a small level that breaks it (from a source with its
# line, and from the compiled file), nothing on a level that keeps them, --strict making them
# errors in validate, compile and check-portals, and sounds and textures looked up in the
# assets folder as the game looks them up; torva-level new and its copy in the README.
source "$(dirname "$0")/lib.sh"
TOOL=${TORVA_TOOLS:-$E2E_ROOT/build/linux}/torva-level
[ -x "$TOOL" ] || fail "build/linux/torva-level is missing"
cd "$E2E_TMP"
python3 - "$TOOL" "$E2E_ROOT/build/game/assets" "$E2E_ROOT/README.md" <<'PY' || exit 1
import os, shutil, struct, subprocess, sys
tool, game_assets = sys.argv[1], sys.argv[2]
from e2e_checks import check, failures, finish, runner
run = runner(tool, split=True)

def grid(cells=None):
    rows = [["1"] * 32] + [["1"] + ["."] * 30 + ["1"] for _ in range(30)] + [["1"] * 32]
    for (x, y), c in (cells or {}).items():
        rows[y][x] = c
    return "grid = [\n" + "".join('  "%s",\n' % "".join(r) for r in rows) + "]\n"

def source(head="", cells=None, records=""):
    return "version = 4\nstart = { x = 2, y = 2, angle = 0 }\nautostart = true\n" + head + grid(cells) + records

def script(*events):
    return "".join("\n[[event]]\n" + e + "\n" for e in events + ('tick = 400\nop = "End"',))

def caption(text, *events):
    # Shown until the script's end (tick 400) unless later events say otherwise.
    return ('\n[[text]]\ntext = "%s"\n' % text + '\n[[text]]\ntext = "The gate opens."\n' +
            script('tick = 0\nop = "ShowCaption"\ntext = 0\nticks = 0', *events))

def sound(name):
    return '\n[[text]]\ntext = "%s"\n' % name + script('tick = 0\nop = "PlaySound"\nsound = 0')

def wav(rate=22050, bits=16, fmt=1, channels=1, samples=100):
    data = b"\0" * (samples * channels * bits // 8)
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, fmt, channels, rate, rate * channels * bits // 8, channels * bits // 8, bits) +
            b"data" + struct.pack("<I", len(data)) + data)

os.makedirs("game/sounds")
os.makedirs("game/textures")
open("game/sounds/Hum.WAV", "wb").write(wav())
open("game/sounds/rate.wav", "wb").write(wav(rate=500))
open("game/sounds/mp3.wav", "wb").write(wav(fmt=0x55, bits=16))
open("game/sounds/ulaw.wav", "wb").write(wav(fmt=7, bits=8))
open("game/sounds/text.wav", "w").write("these words are not a sound")
open("game/sounds/empty.wav", "wb").write(wav(samples=0))
# A plain format chunk, then a second one of 8 channels at 384 kHz that the player never decodes.
first, second = wav(rate=1000), wav(fmt=3, bits=32, channels=8, rate=384000)
open("game/sounds/twofmt.wav", "wb").write(first[:36] + second[12:36] + first[36:])

line_of = lambda text, marker: text.split("\n").index(marker) + 1
moved = script('tick = 0\nop = "MoveCamera"\ncell = [2, 20]\nticks = 60')
cases = [
    # name, source, rule, text of the message, the record's marker line (None: the header)
    ("caption mid-word", source(records=caption("The iron gate grinds open somewhere far below you")), "caption-line",
     'caption line 1 has 49 characters; the game shows 38 a line and breaks it after "The iron gate grinds open somewhere fa", before "r below you"', "[[text]]"),
    ("caption 38 then line break", source(records=caption("%s\\nand on" % ("x" * 38))), "caption-line",
     "caption line 1 has exactly 38 characters before its line break", "[[text]]"),
    ("caption of 4 lines", source(records=caption("one\\ntwo\\nthree\\nfour\\nfive")), "caption-lines",
     'the caption takes more than 3 lines; the game shows the first 3 and drops "four\\nfive"', "[[text]]"),
    ("caption too fast", source(records=caption("The iron gate grinds open", 'tick = 300\nop = "HideCaption"').replace("ticks = 0", "ticks = 60", 1)),
     "caption-pace", "text 0 (25 characters) is on screen for 60 ticks (960 ms, 26.0 characters a second); reading it takes at least 92 ticks", "[[event]]"),
    ("caption cut short", source(records=caption("The iron gate grinds open", 'tick = 70\nop = "ShowCaption"\ntext = 1\nticks = 0')),
     "caption-pace", "text 0 (25 characters) is on screen for 70 ticks (1120 ms, 22.3 characters a second)", "[[event]]"),
    ("caption under a second", source(records=caption("Go", 'tick = 40\nop = "HideCaption"')),
     "caption-pace", "text 0 (2 characters) is on screen for 40 ticks (640 ms, 3.1 characters a second); reading it takes at least 63 ticks", "[[event]]"),
    ("sound missing", source(records=sound("gone.wav")), "sound-missing", 'PlaySound "gone.wav": no such file in game/sounds; the game plays nothing', "[[event]]"),
    ("sound rate", source(records=sound("rate.wav")), "sound-unplayable", "its rate 500 Hz is not 1000..384000 Hz", "[[event]]"),
    ("sound format", source(records=sound("mp3.wav")), "sound-unplayable", "its samples are format 85 with 16 bits", "[[event]]"),
    ("sound not a WAV", source(records=sound("text.wav")), "sound-unplayable", "not a RIFF WAVE file", "[[event]]"),
    ("sound empty", source(records=sound("empty.wav")), "sound-unplayable", "it holds no samples", "[[event]]"),
    ("sound two formats", source(records=sound("twofmt.wav")), "sound-unplayable", "it has two format chunks (the player would decode the first)", "[[event]]"),
    ("ceiling top byte", source(head="ceiling = 0xFF203040\n"), "colour-top-byte", "ceiling 0xFF203040 has a non-zero top byte; the game uses 0x203040", "ceiling = 0xFF203040"),
    ("floor top byte", source(head="floor = 0x01000000\n"), "colour-top-byte", "floor 0x01000000 has a non-zero top byte; the game uses 0x000000", "floor = 0x01000000"),
    ("sprite-slot cells", source(cells={(9, 4): "V", (3, 7): "V"}), "sprite-slot-cell",
     "2 cells hold 11 ('V'), the first at (9, 4); the game draws these walls with texture slot 11", '  "1........V.....................1",'),
    ("invisible enemy", source(records="\n[[entity]]\ncell = [5, 5]\nsprite = 13\n"), "invisible-entity",
     "sprite slot 13 is fully transparent in the textures in use (the generated ones); the game draws nothing", "[[entity]]"),
    ("fast enemy", source(records='\n[[entity]]\ncell = [5, 5]\nsprite = 10\nkind = "enemy"\nspeed = 65\n'), "enemy-speed",
     "this enemy steps 65 units a tick on each axis, more than a cell (64); it steps over one-cell walls", "[[entity]]"),
    ("entity in a wall", source(records="\n[[entity]]\ncell = [0, 9]\nsprite = 10\n"), "entity-in-solid",
     "at (32, 608) it stands in cell (0, 9), a wall (1); the game draws it there and the player cannot reach it", "[[entity]]"),
    ("entity in a door", source(cells={(5, 5): "d"}, records="\n[[entity]]\ncell = [5, 5]\nsprite = 10\n"), "entity-in-solid", "cell (5, 5), an open door", "[[entity]]"),
    ("entity in glass", source(cells={(5, 5): "G"}, records="\n[[entity]]\nx = 330\ny = 340\nsprite = 10\n"), "entity-in-solid", "cell (5, 5), glass", "[[entity]]"),
    ("camera through a wall", source(cells={(x, 10): "2" for x in range(1, 31)}, records=moved), "camera-in-solid",
     "MoveCamera from (160, 160) to (160, 1312) passes through cell (2, 10), a wall (2); the game shows the view from inside it", "[[event]]"),
]
for name, text, rule, message, marker in cases:
    stem = name.replace(" ", "-")
    open(stem + ".toml", "w").write(text)
    line = line_of(text, marker) if marker else None
    code, out, err = run("validate", "--assets", "game", stem + ".toml")
    found = [l for l in err.splitlines() if l.endswith("[%s]" % rule)]
    check(code == 0 and "%s.toml: ok (1 warning)" % stem in out and len(err.splitlines()) == 1 and len(found) == 1 and message in found[0],
          "%s: one warning %r, got %d %r %r" % (name, message, code, out, err))
    if line and found:
        check(found[0].startswith("%s.toml:%d: warning: " % (stem, line)), "%s: the warning names line %d: %r" % (name, line, found[0]))
    code, out, err = run("validate", "--strict", "--assets", "game", stem + ".toml")
    check(code == 1 and message in err and "errors with --strict" in err, "%s: --strict makes it an error: %r" % (name, err))
    code, out, err = run("compile", "--strict", "--assets", "game", stem + ".toml", "-o", "game/" + stem + ".dat")
    check(code == 1 and message in err and not os.path.exists("game/" + stem + ".dat"), "%s: compile --strict writes nothing: %r" % (name, err))
    code, out, err = run("compile", "--assets", "game", stem + ".toml", "-o", "game/" + stem + ".dat")
    check(code == 0 and message in err, "%s: compile warns and writes: %r" % (name, err))
    code, out, err = run("validate", "game/" + stem + ".dat")
    check(code == 0 and ("game/%s.dat: warning: " % stem) in err and message in err, "%s: the compiled file warns the same: %r" % (name, err))

# Sounds are found as the game finds them, without regard to case; a good WAV is silent, and so
# is a mu-law one, which the game's player decodes too; an enemy of exactly a cell a tick is fine.
quiet = source(records='\n[[entity]]\ncell = [6, 6]\nsprite = 10\nkind = "enemy"\nspeed = 64\n' +
               '\n[[text]]\ntext = "hum.wav"\n\n[[text]]\ntext = "ulaw.wav"\n' +
               script('tick = 0\nop = "PlaySound"\nsound = 0', 'tick = 200\nop = "PlaySound"\nsound = 1'))
open("quiet.toml", "w").write(quiet)
code, out, err = run("validate", "--strict", "--assets", "game", "quiet.toml")
check(code == 0 and out == "quiet.toml: ok\n" and err == "", "a level that keeps every rule is silent: %r %r" % (out, err))
# Without an assets folder a source's sounds and sprites are not judged, and it says so.
code, out, err = run("validate", "--strict", "quiet.toml", "invisible-enemy.toml")
check(code == 0 and err == "" and "quiet.toml: ok (sound files and sprite images not checked" in out
      and "invisible-enemy.toml: ok (sprite images not checked" in out, "no assets folder: %r %r" % (out, err))
code, out, err = run("validate", "--assets", "nowhere", "quiet.toml")
check(code == 1 and "nowhere: not a folder (--assets)" in err, "--assets of no folder: " + err)
# A texture pack in the assets folder is the one in use: with the campaign's, slot 13 is drawn.
if os.path.exists(os.path.join(game_assets, "textures/texturepack.bin")):
    shutil.copy(os.path.join(game_assets, "textures/texturepack.bin"), "game/textures/TexturePack.bin")
    code, out, err = run("validate", "--strict", "--assets", "game", "invisible-enemy.toml")
    check(code == 0 and err == "", "the pack in the assets folder supplies slot 13: %r" % err)
    os.remove("game/textures/TexturePack.bin")
# A pack the engine refuses: the game draws the generated textures, and says nothing.
open("game/textures/texturepack.bin", "wb").write(b"TVTX\1\0")
code, out, err = run("validate", "--assets", "game", "quiet.toml")
check(code == 0 and "warning: textures: game/textures/texturepack.bin is refused by the engine" in err and err.endswith("[texture-pack]\n"),
      "a refused pack in the assets folder: %r" % err)
os.remove("game/textures/texturepack.bin")

# check-portals: destinations are problems as before; the levels' warnings only with --strict.
for f in os.listdir("game"):
    if f.endswith(".dat"):
        os.remove(os.path.join("game", f))
run("compile", "ceiling-top-byte.toml", "-o", "game/a.dat")
code, out, err = run("check-portals", "game")
check(code == 0 and "ceiling 0xFF203040" in err and "1 levels, 0 portals checked, 0 problems" in out, "check-portals warns: %r %r" % (out, err))
code, out, err = run("check-portals", "--strict", "game")
check(code == 1 and "1 problems" in out, "check-portals --strict counts warnings: %r" % out)

# torva-level new: a starting level that keeps every rule, compiles and leads back to itself;
# the README shows it whole.
code, out, err = run("new", "castle.toml")
check(code == 0 and os.path.exists("castle.toml"), "new writes the source: %r %r" % (out, err))
os.makedirs("newgame/textures")
if os.path.exists(os.path.join(game_assets, "textures/texturepack.bin")):
    shutil.copy(os.path.join(game_assets, "textures/texturepack.bin"), "newgame/textures/texturepack.bin")
code, out, err = run("compile", "--strict", "--assets", "newgame", "castle.toml", "-o", "newgame/castle.dat")
check(code == 0 and err == "", "the starting level compiles with --strict: %r" % err)
code, out, err = run("check-portals", "--strict", "newgame")
check(code == 0 and "1 portals checked, 0 problems" in out, "its portal leads back to itself: %r %r" % (out, err))
code, out, err = run("info", "newgame/castle.dat")
check("enemy, 40 hit points" in out and "health" in out and "ShowCaption text 0 for 180 ticks" in out and "closed door" not in out,
      "a door, an enemy, a pickup and the intro caption: " + out)
check('text = "A new level.\\nOpen the door to the east."' in open("castle.toml").read() and "D" in open("castle.toml").read(),
      "a two-line caption and a door")
readme = open(sys.argv[3]).read()
check(open("castle.toml").read() in readme, "the README shows the starting level whole")
code, out, err = run("new", "castle.toml")
check(code == 1 and "castle.toml: the file exists" in err, "new never overwrites: %r" % err)
code, out, err = run("new", "x" * 40 + ".toml")
check(code == 1 and "is not a name a portal can hold" in err and not os.path.exists("x" * 40 + ".toml"), "a name too long for a portal: " + err)

finish()
PY
echo "tools_warnings: 1 passed, 0 failed"
