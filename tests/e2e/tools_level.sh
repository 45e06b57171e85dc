#!/usr/bin/env bash
# torva-level on valid and invalid input: every rule of the engine's loader reported with its
# own message through `validate` (and with the source line for a source), source errors with
# file and line, decompile/compile giving the same bytes for every level file version, exit
# codes 0/1/2, nothing written on failure, render and check-portals.
source "$(dirname "$0")/lib.sh"
TOOL=${TORVA_TOOLS:-$E2E_ROOT/build/linux}/torva-level   # TORVA_TOOLS=build/linux-asan: the same under sanitizers
[ -x "$TOOL" ] || fail "build/linux/torva-level is missing"
cd "$E2E_TMP"
E2E_ROOT=$E2E_ROOT python3 - "$TOOL" <<'PY' || exit 1
import json, os, struct, subprocess, sys
tool = sys.argv[1]
from e2e_checks import check, failures, finish, runner
run = runner(tool)

# ---- A valid version 4 source with every kind of record ------------------------------------
def grid(cells=None):
    rows = [["1"] * 32] + [["1"] + ["."] * 30 + ["1"] for _ in range(30)] + [["1"] * 32]
    rows[3][3] = "P"
    rows[5][5] = "D"
    rows[6][9] = "G"
    for (x, y), c in (cells or {}).items():
        rows[y][x] = c
    return "grid = [\n" + "".join('  "%s",\n' % "".join(r) for r in rows) + "]\n"

def source(header="", cells=None, portals=None, entities=None, texts=None, events=None, raw=""):
    portals = portals if portals is not None else ['cell = [3, 3]\nlevel = "next.dat"\ndest = [2, 2]\nfade = true']
    entities = entities if entities is not None else ['x = 200\ny = 300\nsprite = 13\nkind = "enemy"\nhitPoints = 40']
    texts = texts if texts is not None else ['text = "Hello\\nthere"', 'text = "beep.wav"']
    events = events if events is not None else [
        'tick = 0\nop = "ShowCaption"\ntext = 0\nticks = 50',
        'tick = 0\nop = "PlaySound"\nsound = 1',
        'tick = 5\nop = "MoveCamera"\nx = 400\ny = 400\nticks = 20',
        'tick = 30\nop = "End"']
    s = header or "version = 4\nstart = { x = 2, y = 2, angle = 0 }\nautostart = true\n"
    s += raw + grid(cells)
    for kind, items in (("portal", portals), ("entity", entities), ("text", texts), ("event", events)):
        for body in items:
            s += "\n[[%s]]\n%s\n" % (kind, body)
    return s

def write(name, text):
    with open(name, "w") as f:
        f.write(text)
    return name

def compile_raw(src, out):
    code, msg = run("compile", "--no-check", src, "-o", out)
    check(code == 0, "compile --no-check %s: %s" % (src, msg))
    return open(out, "rb").read() if code == 0 else b""

base = write("base.toml", source())
code, msg = run("validate", base)
check(code == 0 and "ok" in msg, "the base source validates: " + msg)
code, msg = run("compile", base, "-o", "base.dat")
check(code == 0, "the base source compiles: " + msg)
good = open("base.dat", "rb").read()

# ---- Every loader rule: its own message, from the .dat and from the source ------------------
HDR = "version = 4\nstart = { x = 2, y = 2, angle = 0 }\n"
E = lambda body: [body, 'tick = 60000\nop = "End"']
cases = [
    # name, source (or None for a byte patch), patch(bytes) -> bytes, expected text
    ("magic", source(raw='raw = { magic = "TVLX" }\n'), None, 'magic "TVLX" is not "TVLN"'),
    ("version 0", None, lambda b: b[:4] + struct.pack("<H", 0) + b[6:], "version 0 is not 1..4"),
    ("version 5", None, lambda b: b[:4] + struct.pack("<H", 5) + b[6:], "version 5 is not 1..4"),
    ("width", source(raw="raw = { width = 33 }\n"), None, "width 33 is not 32"),
    ("height", source(raw="raw = { height = 31 }\n"), None, "height 31 is not 32"),
    ("startX", source(header="version = 4\nstart = { x = 32, y = 2 }\n"), None, "startX 32 is more than 31"),
    ("startY", source(header="version = 4\nstart = { x = 2, y = 32 }\n"), None, "startY 32 is more than 31"),
    ("startAngle", source(header="version = 4\nstart = { x = 2, y = 2, angle = 512 }\n"), None, "startAngle 512 is more than 511"),
    ("entityCount", source(entities=["x = 100\ny = 100\nsprite = 10"] * 33), None, "entityCount 33 is more than 32"),
    ("portalCount", source(portals=['cell = [3, 3]\nlevel = "n.dat"\ndest = [1, 1]'] +
                                   ['cell = [%d, 20]\nlevel = "n.dat"\ndest = [1, 1]' % x for x in range(1, 17)]),
     None, "portalCount 17 is more than 16"),
    ("eventCount", source(events=['tick = 0\nop = "HideCaption"'] * 128 + ['tick = 0\nop = "End"']), None, "eventCount 129 is more than 128"),
    ("textCount", source(texts=['text = "t"'] * 33), None, "textCount 33 is more than 32"),
    ("size long", None, lambda b: b + b"\0", "file size 1385 is not 1384"),
    ("size short", None, lambda b: b[:-1], "file size 1383 is not 1384"),
    ("grid 16", None, lambda b: b[:38 + 40] + b"\x10" + b[39 + 40:], "grid: cell (8, 1) holds 16, more than 15"),
    ("entity x", source(entities=["x = 2048\ny = 100\nsprite = 10"]), None, "entity 0: x 2048 is not 0..2047"),
    ("entity y", source(entities=["x = 100\ny = -1\nsprite = 10"]), None, "entity 0: y -1 is not 0..2047"),
    ("entity v1 x", source(header="version = 1\nstart = { x = 2, y = 2 }\n", cells={(3, 3): "."}, portals=[], texts=[], events=[],
                           entities=["rawX = -1\ny = 100\nsprite = 10"]), None, "entity 0: x -1"),
    ("sprite", source(entities=["x = 100\ny = 100\nsprite = 16"]), None, "entity 0: sprite 16 is more than 15"),
    ("scale", source(entities=["x = 100\ny = 100\nsprite = 10\nscale = 16.5"]), None, "entity 0: scale 1081344 is not 0..1048576"),
    ("scale negative", source(entities=["x = 100\ny = 100\nsprite = 10\nscale = -1"]), None, "entity 0: scale -65536 is not"),
    ("cellX", source(portals=['cell = [3, 3]\nlevel = "n.dat"\ndest = [1, 1]', 'cell = [32, 1]\nlevel = "n.dat"\ndest = [1, 1]']), None, "portal 1: cellX 32 is more than 31"),
    ("cellY", source(portals=['cell = [3, 3]\nlevel = "n.dat"\ndest = [1, 1]', 'cell = [1, 40]\nlevel = "n.dat"\ndest = [1, 1]']), None, "portal 1: cellY 40 is more than 31"),
    ("destX", source(portals=['cell = [3, 3]\nlevel = "n.dat"\ndest = [32, 1]']), None, "portal 0: destX 32 is more than 31"),
    ("destY", source(portals=['cell = [3, 3]\nlevel = "n.dat"\ndest = [1, 99]']), None, "portal 0: destY 99 is more than 31"),
    ("destAngle", source(portals=['cell = [3, 3]\nlevel = "n.dat"\ndest = [1, 1]\nangle = 512']), None, "portal 0: destAngle 512 is more than 511"),
    ("fade", source(portals=['cell = [3, 3]\nlevel = "n.dat"\ndest = [1, 1]\nfade = 2']), None, "portal 0: fade 2 is not 0 or 1"),
    ("levelName slash", source(portals=['cell = [3, 3]\nlevel = "a/b.dat"\ndest = [1, 1]']), None, "portal 0: levelName \"a/b.dat\" holds '/'"),
    ("levelName short", source(portals=['cell = [3, 3]\nlevel = ".dat"\ndest = [1, 1]']), None, "portal 0: levelName \".dat\" is 4 characters, fewer than 5"),
    ("levelName ending", source(portals=['cell = [3, 3]\nlevel = "next.txt"\ndest = [1, 1]']), None, "portal 0: levelName \"next.txt\" does not end in \".dat\""),
    ("levelName byte", source(portals=['cell = [3, 3]\nlevelBytes = [110, 127, 46, 100, 97, 116]\ndest = [1, 1]']), None, "holds byte 0x7F"),
    ("levelName no NUL", source(portals=['cell = [3, 3]\nlevel = "%s.dat"\ndest = [1, 1]' % ("a" * 28)]), None, "has no NUL in its 32 bytes"),
    ("trigger on wall", source(portals=['cell = [3, 3]\nlevel = "n.dat"\ndest = [1, 1]', 'cell = [0, 0]\nlevel = "n.dat"\ndest = [1, 1]']), None, "portal 1: trigger cell (0, 0) holds 1, not 0, 6 or 10"),
    ("trigger twice", source(portals=['cell = [3, 3]\nlevel = "n.dat"\ndest = [1, 1]', 'cell = [3, 3]\nlevel = "m.dat"\ndest = [1, 1]']), None, "portal 1: trigger cell (3, 3) is already the trigger of portal 0"),
    ("portal cell alone", source(cells={(7, 7): "P"}), None, "grid: cell (7, 7) holds 10 (a portal cell) but no portal triggers there"),
    ("start on wall", source(header="version = 4\nstart = { x = 0, y = 2 }\n"), None, "start: cell (0, 2) holds 1, not 0, 6 or 10"),
    ("flags", source(header=HDR + "flags = 2\n"), None, "flags 2 has bits other than bit 0"),
    ("text no NUL", source(texts=["bytes = [%s]" % ", ".join(["65"] * 96), 'text = "beep.wav"']), None, "text 0: no NUL in its 96 bytes"),
    ("text tab", source(texts=['text = "a\\tb"', 'text = "beep.wav"']), None, "text 0: byte 0x09 at offset 1"),
    ("tick order", source(events=['tick = 10\nop = "HideCaption"', 'tick = 5\nop = "End"']), None, "event 1: tick 5 is less than the tick 10 before it"),
    ("opcode", source(events=['tick = 0\nop = 9', 'tick = 0\nop = "End"']), None, "event 0: opcode 9 is more than 8"),
    ("flag", source(events=['tick = 0\nop = "Wait"\nticks = 1\nflag = 1', 'tick = 0\nop = "End"']), None, "event 0: flag 1 is not 0 (only PlaySound takes 1)"),
    ("PlaySound flag", source(events=['tick = 0\nop = "PlaySound"\nsound = 1\nflag = 2', 'tick = 0\nop = "End"']), None, "event 0: PlaySound flag 2 is not 0 or 1"),
    ("End not last", source(events=['tick = 0\nop = "End"', 'tick = 0\nop = "End"']), None, "event 0: End is not the last event"),
    ("last not End", source(events=['tick = 0\nop = "HideCaption"']), None, "the last event 0 has opcode 5, not End (0)"),
    ("Wait", source(events=E('tick = 0\nop = "Wait"\nticks = 3601')), None, "event 0: Wait param0 3601 is more than 3600"),
    ("MoveCamera x", source(events=E('tick = 0\nop = "MoveCamera"\nx = 2048\ny = 100')), None, "event 0: MoveCamera param0 2048 is not below 2048"),
    ("MoveCamera y", source(events=E('tick = 0\nop = "MoveCamera"\nx = 100\ny = -1')), None, "event 0: MoveCamera param1 4294967295 is not below 2048"),
    ("MoveCamera wall", source(events=E('tick = 0\nop = "MoveCamera"\nx = 10\ny = 100')), None, "event 0: MoveCamera target cell (0, 1) holds 1, not 0, 6 or 10"),
    ("MoveCamera ticks", source(events=E('tick = 0\nop = "MoveCamera"\nx = 100\ny = 100\nticks = 3601')), None, "event 0: MoveCamera param2 3601 is more than 3600"),
    ("TurnCamera angle", source(events=E('tick = 0\nop = "TurnCamera"\nangle = 512')), None, "event 0: TurnCamera param0 512 is more than 511"),
    ("TurnCamera ticks", source(events=E('tick = 0\nop = "TurnCamera"\nangle = 5\nticks = 4000')), None, "event 0: TurnCamera param1 4000 is more than 3600"),
    ("ShowCaption text", source(events=E('tick = 0\nop = "ShowCaption"\ntext = 2')), None, "event 0: ShowCaption param0 2 is not below textCount 2"),
    ("ShowCaption ticks", source(events=E('tick = 0\nop = "ShowCaption"\ntext = 0\nticks = 3601')), None, "event 0: ShowCaption param1 3601 is more than 3600"),
    ("PlaySound text", source(events=E('tick = 0\nop = "PlaySound"\nsound = 2')), None, "event 0: PlaySound param0 2 is neither -1 nor below textCount 2"),
    ("PlaySound name", source(events=E('tick = 0\nop = "PlaySound"\nsound = 0')), None, "event 0: PlaySound sound name"),
    ("FadeScreen level", source(events=E('tick = 0\nop = "FadeScreen"\nlevel = 17')), None, "event 0: FadeScreen param0 17 is more than 16"),
    ("FadeScreen ticks", source(events=E('tick = 0\nop = "FadeScreen"\nlevel = 1\nticks = 3601')), None, "event 0: FadeScreen param1 3601 is more than 3600"),
    ("TriggerPortal", source(events=E('tick = 0\nop = "TriggerPortal"\nportal = 1')), None, "event 0: TriggerPortal param0 1 is not below portalCount 1"),
    ("tick + duration", source(events=['tick = 65000\nop = "Wait"\nticks = 600', 'tick = 65000\nop = "End"']), None, "event 0: tick 65000 + duration 600 = 65600 is more than 65535"),
]
# A source's message speaks the source's terms: its keys, its values as written, its tables.
in_source = {
    "startX": "start: x 32 is more than 31", "startY": "start: y 32 is more than 31",
    "startAngle": "start: angle 512 is more than 511",
    "entityCount": "33 [[entity]] records; a level holds at most 32", "portalCount": "17 [[portal]] records; a level holds at most 16",
    "eventCount": "129 [[event]] records; a level holds at most 128", "textCount": "33 [[text]] records; a level holds at most 32",
    "scale": "entity 0: scale 16.5 is more than 16.0", "scale negative": "entity 0: scale -1.0 is less than 0.0",
    "cellX": "portal 1: cell x 32 is more than 31", "cellY": "portal 1: cell y 40 is more than 31",
    "destX": "portal 0: dest x 32 is more than 31", "destY": "portal 0: dest y 99 is more than 31",
    "destAngle": "portal 0: angle 512 is more than 511",
    "levelName slash": "portal 0: level \"a/b.dat\" holds '/'", "levelName short": "portal 0: level \".dat\" is 4 characters, fewer than 5",
    "levelName ending": "portal 0: level \"next.txt\" does not end in \".dat\"",
    "last not End": "script: the script does not end with End (the last event, 0, is HideCaption)",
    "Wait": "event 0: Wait ticks 3601 is more than 3600 (60 s)",
    "MoveCamera x": "event 0: MoveCamera x 2048 is not below 2048", "MoveCamera y": "event 0: MoveCamera y 4294967295 is not below 2048",
    "MoveCamera ticks": "event 0: MoveCamera ticks 3601 is more than 3600 (60 s)",
    "TurnCamera angle": "event 0: TurnCamera angle 512 is more than 511", "TurnCamera ticks": "event 0: TurnCamera ticks 4000 is more than 3600 (60 s)",
    "ShowCaption text": "event 0: ShowCaption text 2 names no [[text]] record (the level has 2)",
    "ShowCaption ticks": "event 0: ShowCaption ticks 3601 is more than 3600 (60 s)",
    "PlaySound text": "event 0: PlaySound sound 2 names no [[text]] record (the level has 2)",
    "FadeScreen level": "event 0: FadeScreen level 17 is more than 16", "FadeScreen ticks": "event 0: FadeScreen ticks 3601 is more than 3600 (60 s)",
    "TriggerPortal": "event 0: TriggerPortal portal 1 names no [[portal]] record (the level has 1)",
}
messages = {}
for name, src, patch, expected in cases:
    in_src = in_source.get(name, expected)
    stem = "case-" + name.replace(" ", "-")
    if src is not None:
        path = write(stem + ".toml", src)
        data = compile_raw(path, stem + ".dat")
        code, msg = run("validate", path)
        check(code == 1 and in_src in msg, "%s: validate of the source: expected %r, got %r" % (name, in_src, msg))
        check(msg.startswith(path + ":") and msg.split(":")[1].isdigit(), "%s: the source message names file and line: %r" % (name, msg))
        code, msg = run("compile", path, "-o", stem + ".checked.dat")
        check(code == 1 and in_src in msg and not os.path.exists(stem + ".checked.dat"),
              "%s: compile refuses the level and writes nothing: %r" % (name, msg))
    else:
        data = patch(good)
        open(stem + ".dat", "wb").write(data)
    code, msg = run("validate", stem + ".dat")
    check(code == 1 and expected in msg, "%s: validate of the file: expected %r, got %r" % (name, expected, msg))
    messages.setdefault(msg.split(": ", 1)[-1].strip(), []).append(name)
shared = [names for names in messages.values() if len(names) > 1]
check(not shared, "rules that share one message: %r" % shared)

# A source's loader error names the record's line.
lines = source(events=E('tick = 0\nop = "Wait"\nticks = 3601')).split("\n")
want = next(i + 1 for i, l in enumerate(lines) if l == "[[event]]")
code, msg = run("validate", "case-Wait.toml")
check(msg.startswith("case-Wait.toml:%d: " % want), "a loader error names the event's line %d: %r" % (want, msg))

# A header error about the start names the line of `start`; a script without an End, the
# last event's line.
code, msg = run("validate", "case-startAngle.toml")
check(msg.startswith("case-startAngle.toml:2: start: angle 512"), "a start error names the start line: " + msg)
lines = source(events=['tick = 0\nop = "HideCaption"']).split("\n")
want = next(i + 1 for i, l in enumerate(lines) if l == "[[event]]")
code, msg = run("validate", "case-last-not-End.toml")
check(msg.startswith("case-last-not-End.toml:%d: " % want), "a missing End names the last event's line %d: %r" % (want, msg))

# Folders in place of files: a message that names them, and the other files still checked.
os.makedirs("folder.toml", exist_ok=True)
os.makedirs("folder.dat", exist_ok=True)
code, msg = run("validate", "folder.toml", "folder.dat", "base.dat")
check(code == 1 and "folder.toml: cannot read the file" in msg and "folder.dat: " in msg and "base.dat: ok" in msg,
      "validate of folders: " + msg)
for args in (["info", "folder.dat"], ["compile", "folder.toml", "-o", "never.dat"], ["decompile", "folder.dat", "-o", "never.toml"],
             ["render", "folder.toml", "-o", "never.png"]):
    code, msg = run(*args)
    check(code == 1 and msg.startswith(args[1] + ": cannot read the file") and not [f for f in os.listdir(".") if f.startswith("never")],
          "%s of a folder: %r" % (args[0], msg))

# Several files: exit 0 only when every one is valid.
code, msg = run("validate", "base.dat", base)
check(code == 0 and msg.count(": ok") == 2, "two valid files: " + msg)
code, msg = run("validate", "base.dat", "case-fade.dat", "missing.dat")
check(code == 1 and "base.dat: ok" in msg and "case-fade.dat" in msg and "missing.dat: cannot open" in msg, "mixed files: " + msg)

# ---- Source errors: file and line, exit 1, nothing written ---------------------------------
src_lines = source().split("\n")
row5 = next(i + 1 for i, l in enumerate(src_lines) if l.startswith('  "1....D'))
bad_sources = [
    ("syntax", source().replace("autostart = true", "autostart = "), 3, "expected value"),
    ("unknown key", source().replace("fade = true", "fade = true\ncolour = 3"), None, "unknown key 'colour'"),
    ("grid char", source().replace("1....D", "1....Q"), row5, "'Q' is not a cell character"),
    ("grid width", source().replace("1....D....", "1....D..."), row5, "has 31 characters"),
    ("grid rows", source().replace('  "%s",\n' % ("1" * 32), "", 1), None, "32 rows"),
    ("no start", source(header="version = 4\n"), 1, "start"),
    ("field too wide", source(entities=["x = 100\ny = 100\nsprite = 10\nhitPoints = 256"]), None, "entity 0: hitPoints 256 is outside 1..255"),
    ("hit points 0", source(entities=["x = 100\ny = 100\nsprite = 13\nkind = \"enemy\"\nhitPoints = 0"]), None,
     "entity 0: hitPoints 0 is outside 1..255 (leave it out for the default, 100)"),
    ("entity cell", source(entities=["cell = [40, 15]\nsprite = 10"]), None, "entity 0: cell x 40 is outside 0..31"),
    ("scale huge", source(entities=["cell = [4, 4]\nsprite = 10\nscale = 1e300"]), None, "entity 0: scale 1e+300 is more than 16.0"),
    ("scale nan", source(entities=["cell = [4, 4]\nsprite = 10\nscale = nan"]), None, "entity 0: scale nan is not 0.0..16.0"),
    ("camera cell", source(events=E('tick = 0\nop = "MoveCamera"\ncell = [3, 32]')), None, "event 0: cell y 32 is outside 0..31"),
    ("caption of 96 bytes", source(texts=['text = "%s"' % ("x" * 96), 'text = "beep.wav"']), None, "text 0: text takes 96 bytes; the record holds 95"),
    ("text id", source(events=E('tick = 0\nop = "ShowCaption"\ntext = "nope"')), None, "names no record with that id"),
    ("kind none", source(entities=['x = 100\ny = 100\nsprite = 13\nkind = "none"']), None, "lets sprite 13 decide the kind"),
    ("two positions", source(entities=['cell = [2, 2]\nx = 100\ny = 100\nsprite = 10']), None, "give the position once"),
    ("op name", source(events=E('tick = 0\nop = "Jump"')), None, "not an opcode name"),
    ("op key", source(events=E('tick = 0\nop = "Wait"\nangle = 3')), None, "unknown key 'angle' for Wait"),
    ("v1 portals", source(header="version = 1\nstart = { x = 2, y = 2 }\n", texts=[], events=[]), None, "version 1 files hold no portal records"),
    ("v3 events", source(header="version = 3\nstart = { x = 2, y = 2 }\n", texts=[]), None, "script events need version 4"),
    ("no Windows-1251", source(texts=['text = "snow \u2603"', 'text = "beep.wav"']), None, "has no Windows-1251 byte"),
    ("text too long", source(texts=['text = "%s"' % ("x" * 97), 'text = "beep.wav"']), None, "takes 97 bytes; the record holds 95"),
]
open("out.dat", "wb").write(b"previous")
for name, text, line, expected in bad_sources:
    path = write("bad-%s.toml" % name.replace(" ", "-"), text)
    code, msg = run("compile", path, "-o", "out.dat")
    prefix = path + ":" + (str(line) if line else "")
    check(code == 1 and msg.startswith(prefix) and expected in msg, "%s: expected %s ... %r, got %r" % (name, prefix, expected, msg))
    check(open("out.dat", "rb").read() == b"previous", "%s: the output file is untouched" % name)
    code, msg = run("validate", path)
    check(code == 1 and expected in msg, "%s: validate reports the source error: %r" % (name, msg))
check(sorted(f for f in os.listdir(".") if f.startswith(".out")) == [], "no temporary files are left behind")

# ---- Round trips: decompile a valid file, compile it again, the same bytes -----------------
def patched(data, offset, fmt, *values):
    return data[:offset] + struct.pack(fmt, *values) + data[offset + struct.calcsize(fmt):]
roundtrip = {}
# Version 1: 16.16 positions with fractions, a portalCount field it ignores.
v1 = compile_raw(write("v1.toml", source(header="version = 1\nstart = { x = 2, y = 2, angle = 7 }\nceiling = 0xFF123456\n",
                                         cells={(3, 3): "."}, portals=[], texts=[], events=[],
                                         entities=["x = 100\ny = 100\nsprite = 10\nscale = 0.5", "rawX = 6553700\ny = 200\nsprite = 14"])), "v1.dat")
roundtrip["v1"] = patched(v1, 26, "<HHHH", 5, 9, 9, 3)
v2 = compile_raw(write("v2.toml", source(header="version = 2\nstart = { x = 2, y = 2 }\n", texts=[], events=[])), "v2.dat")
roundtrip["v2"] = patched(v2, 28, "<HHH", 7, 7, 1)
v3 = compile_raw(write("v3.toml", source(header="version = 3\nstart = { x = 2, y = 2 }\n", texts=[], events=[])), "v3.dat")
roundtrip["v3"] = v3
# Version 4 with odd corners: reserved bytes and distSq set (written back as 0), unused
# parameters, a byte 0x98 (no Windows-1251 character) in a text, bytes after a NUL.
v4 = compile_raw(write("v4.toml", source(events=[
    'tick = 0\nop = "PlaySound"\nsound = "stop"', 'tick = 1\nop = "PlaySound"\nsound = 1\nloop = true',
    'tick = 2\nop = "HideCaption"\nparam0 = 9\nparam2 = 4', 'tick = 3\nop = "End"\nparam1 = 77'],
    texts=['text = "Привет, \\"мир\\"\\n\\u007F\\\\ ЁёЇїЎў№"', 'text = "beep.wav"', 'bytes = [65, 152, 66]', 'bytes = [67, 0, 1, 2]'])), "v4.dat")
v4 = patched(v4, 34, "<I", 0xDEADBEEF)                        # header reserved
v4 = patched(v4, 1062 + 16, "<I", 12345)                      # entity distSq
v4 = patched(v4, 1062 + 24 + 41, "<B", 0x55)                  # portal reserved
v4 = patched(v4, 1062 + 24 + 2 + 10, "<B", 0x41)              # bytes after the level name's NUL
roundtrip["v4"] = v4
for name in ("map", "hub", "hub2", "hub3", "level2", "crypt", "level3", "finale", "ending"):
    roundtrip[name] = compile_raw(os.path.join(os.environ["E2E_ROOT"], "assets-src/levels/%s.toml" % name), name + ".dat")
for name, data in roundtrip.items():
    open(name + ".orig.dat", "wb").write(data)
    code, msg = run("validate", name + ".orig.dat")
    check(code == 0, "%s: the round-trip file is valid: %s" % (name, msg))
    code, msg = run("decompile", name + ".orig.dat", "-o", name + ".src.toml")
    check(code == 0, "%s: decompile: %s" % (name, msg))
    again = compile_raw(name + ".src.toml", name + ".again.dat")
    want = bytearray(data)
    want[34:38] = b"\0\0\0\0"
    ec = struct.unpack_from("<H", data, 16)[0]
    pc = struct.unpack_from("<H", data, 26)[0] if data[4] >= 2 else 0
    for i in range(ec):
        want[1062 + 24 * i + 16:1062 + 24 * i + 20] = b"\0\0\0\0"
    for i in range(pc):
        want[1062 + 24 * ec + 42 * i + 41] = 0
    check(again == bytes(want), "%s: decompile then compile gives the same bytes" % name)
src = open("v4.src.toml", encoding="utf-8").read()
check('text = "Привет, \\"мир\\"\\n\\u007F\\\\ ЁёЇїЎў№"' in src and "bytes = [65, 152, 66]" in src and "bytes = [67, 0, 1, 2]" in src,
      "texts decompile as Windows-1251 text, or as bytes where text cannot give them back")
check("levelBytes = [" in src and 'sound = "stop"' in src and "param1 = 77" in src, "the odd corners are written out")
check("rawX = 6553700" in open("v1.src.toml").read() and "portalCount = 5" in open("v1.src.toml").read(),
      "version 1 fractions and ignored header fields are kept")
code, msg = run("decompile", "case-size-long.dat", "-o", "never.toml")
check(code == 1 and "file size 1385" in msg and not os.path.exists("never.toml"), "decompile of a broken file: " + msg)

# ---- The game agrees: it starts on a file exactly when validate passes it ------------------
play = os.path.join(os.path.dirname(tool), "torva-play")
if os.path.exists(play):
    open("one.keys", "w").write("1 -\n")
    files = sorted(f for f in os.listdir(".") if f.endswith(".dat") and (f.startswith("case-") or f.endswith(".orig.dat")))
    for f in files:
        subprocess.run([play, "--level", os.path.abspath(f), "--trace", "one.trace", "one.keys"], capture_output=True)
        started = json.loads(open("one.trace").readline())["level"] is not None
        valid = run("validate", f)[0] == 0
        check(started == valid, "%s: validate says %s, the game %s" % (f, "ok" if valid else "no", "starts on it" if started else "falls back"))
    check(len(files) > 60, "the game was asked about every file")

# ---- info ---------------------------------------------------------------------------------
code, msg = run("info", "base.dat")
check(code == 0 and "enemy, 40 hit points, speed 2" in msg and "MoveCamera to (400, 400) over 20 ticks" in msg
      and '"next.dat", cell (2, 2) heading 0, with fade' in msg and "loader: accepts" in msg, "info lists the level: " + msg)
code, msg = run("info", "case-fade.dat")
check(code == 1 and "loader: rejects the level: portal 0: fade 2" in msg and "case-fade.dat: portal 0: fade 2" in msg,
      "info lists a rejected level, says why and exits 1: " + msg)
code, msg = run("info", "case-startX.toml")
check(code == 1 and "case-startX.toml:2: start: x 32" in msg, "info names the source line of a loader error: " + msg)

# ---- Command line ---------------------------------------------------------------------------
for args, want in ((["--help"], 0), (["--version"], 0), ([], 2), (["frobnicate"], 2), (["compile", "base.toml"], 2),
                   (["render", "base.dat", "--x", "abc", "-o", "x.png"], 2), (["validate"], 2),
                   (["render", "base.dat", "--x", "-1", "-o", "x.png"], 2), (["render", "base.dat", "--y", "2048", "-o", "x.png"], 2),
                   (["render", "base.dat", "--angle", "512", "-o", "x.png"], 2), (["render", "base.dat", "--angle", "-1", "-o", "x.png"], 2),
                   (["render", "base.dat", "--pack", "p.bin", "--no-pack", "-o", "x.png"], 2)):
    code, msg = run(*args)
    check(code == want, "torva-level %s: exit %d, expected %d" % (" ".join(args), code, want))
check(not os.path.exists("x.png"), "a wrong command line writes nothing")
version = open(os.path.join(os.environ["E2E_ROOT"], "CMakeLists.txt")).read().split("project(torva VERSION ")[1].split()[0]
check(run("--version")[1].strip() == "torva-level " + version, "--version prints the project's version")

# ---- render ---------------------------------------------------------------------------------
def png_size(path):
    d = open(path, "rb").read(24)
    return d[:8] == b"\x89PNG\r\n\x1a\n", struct.unpack(">II", d[16:24])
code, msg = run("render", "base.dat", "--no-pack", "-o", "view.png")
check(code == 0 and png_size("view.png") == (True, (320, 240)), "render writes a 320 x 240 PNG: " + msg)
code, msg = run("render", base, "--x", "300", "--y", "120", "--angle", "100", "--hud", "--scale", "2", "-o", "view2.png")
check(code == 0 and png_size("view2.png") == (True, (640, 480)), "render a source at a pose with the HUD, enlarged: " + msg)
check(open("view.png", "rb").read() != open("view2.png", "rb").read(), "a different pose gives a different picture")
for out in ("never.jpg", "never.PNG.bmp", "never"):
    code, msg = run("render", "base.dat", "-o", out)
    check(code == 1 and msg.startswith(out + ": render writes PNG pictures only") and not os.path.exists(out), "render -o %s: %r" % (out, msg))
code, msg = run("render", "base.dat", "--no-pack", "-o", "upper.PNG")
check(code == 0 and png_size("upper.PNG")[0], "render -o upper.PNG writes a PNG: " + msg)
code, msg = run("render", "case-fade.dat", "-o", "never.png")
check(code == 1 and msg.startswith("case-fade.dat: portal 0: fade 2") and not os.path.exists("never.png"), "render refuses an invalid level: " + msg)
open("junk.bin", "wb").write(b"TVTX\1\0")
code, msg = run("render", "base.dat", "--pack", "junk.bin", "-o", "never.png")
check(code == 1 and "junk.bin" in msg and not os.path.exists("never.png"), "render refuses a bad pack: " + msg)

# ---- check-portals --------------------------------------------------------------------------
os.makedirs("world", exist_ok=True)
b = compile_raw(base, "world/a.dat")
nxt = compile_raw(write("next.toml", source(portals=['cell = [3, 3]\nlevel = "A.DAT"\ndest = [4, 4]'], texts=[], events=[],
                                            header="version = 4\nstart = { x = 2, y = 2 }\n")), "world/next.dat")
code, msg = run("check-portals", "world")
check(code == 0 and "2 levels, 2 portals checked, 0 problems" in msg, "two levels that lead to each other (any case): " + msg)
compile_raw(write("next2.toml", source(portals=['cell = [3, 3]\nlevel = "a.dat"\ndest = [0, 0]'], texts=[], events=[],
                                       header="version = 4\nstart = { x = 2, y = 2 }\n")), "world/next.dat")
code, msg = run("check-portals", "world")
check(code == 1 and "portal 0 (cell 3, 3) -> \"a.dat\" cell (0, 0): the destination does not load there: start: cell (0, 0) holds 1" in msg,
      "a destination cell that is a wall: " + msg)
os.remove("world/next.dat")
code, msg = run("check-portals", "world")
check(code == 1 and "\"next.dat\"" in msg and "no such level file" in msg, "a destination that does not exist: " + msg)
code, msg = run("check-portals", "nowhere")
check(code == 1 and "nowhere: not a folder" in msg, "no folder: " + msg)

finish()
PY
echo "tools_level: 1 passed, 0 failed"
