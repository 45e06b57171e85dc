#!/usr/bin/env bash
# torva-pack, torva-art and torva-synth: packs built from PNG images with the generated textures
# in the other slots, extracted and rebuilt to the same bytes, the transparent colour, every
# pack rule reported, bad images and command lines refused with nothing written.
source "$(dirname "$0")/lib.sh"
B=${TORVA_TOOLS:-$E2E_ROOT/build/linux}   # TORVA_TOOLS=build/linux-asan: the same under sanitizers
for t in torva-pack torva-art torva-synth; do [ -x "$B/$t" ] || fail "build/linux/$t is missing"; done
cd "$E2E_TMP"
E2E_ROOT=$E2E_ROOT python3 - "$B" <<'PY' || exit 1
import os, struct, subprocess, sys, zlib
B = sys.argv[1]
from e2e_checks import check, failures, finish, runner
run = runner(B)   # run("torva-pack", ...): the tools of the build folder

def png(path, w, h, pixel):   # an RGBA PNG; pixel(x, y) -> (r, g, b, a)
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
    open(path, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
                           + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))

def texels(pack, slot):
    d = open(pack, "rb").read()
    return struct.unpack_from("<16384I", d, 8 + slot * 65536)

# ---- art -----------------------------------------------------------------------------------
code, msg = run("torva-art", "art")
check(code == 0 and sorted(os.listdir("art")) == ["ammo.png", "enemy.png", "health.png", "key.png"], "torva-art draws four images: " + msg)
check(run("torva-art")[0] == 2, "torva-art without a folder: exit 2")

# ---- build: images in slots, generated textures elsewhere ----------------------------------
png("stripes.png", 128, 128, lambda x, y: (255, 0, 255, 255) if x < 10 else (0, 0, 0, 0) if x < 20 else (x, y, 7, 128))
code, msg = run("torva-pack", "build", "13=art/enemy.png", "2=stripes.png", "-o", "small.bin")
check(code == 0 and os.path.getsize("small.bin") == 8 + 14 * 65536, "a pack up to slot 13 holds 14 images: " + msg)
t = texels("small.bin", 2)
check(t[5] == 0xFF00FF and t[15] == 0xFF00FF and t[128 * 3 + 30] == (30 << 16 | 3 << 8 | 7),
      "0xFF00FF and alpha 0 become the transparent colour; other alpha is ignored")
code, msg = run("torva-pack", "info", "small.bin")
check(code == 0 and "14 images" in msg and "slot  1: mean colour" in msg and "(the generated image)" in msg.split("slot  1")[1].split("\n")[0]
      and "(the generated image)" not in msg.split("slot 13")[1].split("\n")[0] and "loader: accepts the pack" in msg,
      "info: the given slots differ from the generated ones, the engine accepts it: " + msg)

# ---- extract and build again: the same bytes -----------------------------------------------
pack = os.path.join(os.environ["E2E_ROOT"], "build/game/assets/textures/texturepack.bin")
code, msg = run("torva-pack", "extract", pack, "-o", "slots")
check(code == 0 and len(os.listdir("slots")) == 16 and "06.png" in os.listdir("slots"), "extract writes 16 images: " + msg)
code, msg = run("torva-pack", "build", "--dir", "slots", "-o", "again.bin")
check(code == 0 and open("again.bin", "rb").read() == open(pack, "rb").read(), "extract then build gives the campaign's pack back: " + msg)
code, msg = run("torva-pack", "info", pack)
for slot in (6, 13, 14, 15):
    line = msg.split("slot %2d" % slot)[1].split("\n")[0]
    check("generated" not in line and "transparent texels" in line, "the campaign's pack draws slot %d: %s" % (slot, line))

# A slot that cannot be written (a folder of that name): nothing is extracted, no temporary
# files stay behind.
os.makedirs("blocked/05.png")
code, msg = run("torva-pack", "extract", pack, "-o", "blocked")
check(code == 1 and "blocked/05.png" in msg and sorted(os.listdir("blocked")) == ["05.png"],
      "extract with a slot blocked writes nothing: %r %r" % (msg, sorted(os.listdir("blocked"))))
os.makedirs("folder.bin")
code, msg = run("torva-pack", "info", "folder.bin")
check(code == 1 and msg.startswith("folder.bin: cannot read the file"), "info of a folder: " + msg)

# ---- bad images and command lines: exit 1 or 2, nothing written -----------------------------
png("small.png", 64, 64, lambda x, y: (1, 2, 3, 255))
open("notpng.png", "wb").write(b"hello")
# A header that claims 16000 x 16000 pixels over a few bytes of data: named by its size.
huge = png("huge.png", 1, 1, lambda x, y: (0, 0, 0, 255)) or bytearray(open("huge.png", "rb").read())
huge[16:24] = struct.pack(">II", 16000, 16000)
huge[29:33] = struct.pack(">I", zlib.crc32(bytes(huge[12:29])))
open("huge.png", "wb").write(huge)
# Hostile images: a 128 x 128 header over data that inflates to 64 MB, a damaged CRC, a BMP
# under a .png name. Each is refused by its rule, and the bomb is never inflated in full.
bomb = bytearray(open("small.png", "rb").read()[:33])
bomb[16:24] = struct.pack(">II", 128, 128)
bomb[29:33] = struct.pack(">I", zlib.crc32(bytes(bomb[12:29])))
z = zlib.compressobj(9)
data = b"".join(z.compress(bytes(1 << 20)) for _ in range(64)) + z.flush()
bomb += struct.pack(">I", len(data)) + b"IDAT" + data + struct.pack(">I", zlib.crc32(b"IDAT" + data))
bomb += struct.pack(">I", 0) + b"IEND" + struct.pack(">I", zlib.crc32(b"IEND"))
open("bomb.png", "wb").write(bomb)
png("badcrc.png", 128, 128, lambda x, y: (1, 2, 3, 255))
bad = bytearray(open("badcrc.png", "rb").read())
bad[-13] ^= 0xFF   # the last byte of the IDAT's CRC: the data itself still decodes
open("badcrc.png", "wb").write(bad)
open("picture.png", "wb").write(b"BM" + struct.pack("<IHHI", 54 + 128 * 128 * 3, 0, 0, 54) +
                                struct.pack("<IiiHHIIiiII", 40, 128, 128, 1, 24, 0, 128 * 128 * 3, 2835, 2835, 0, 0) +
                                bytes(128 * 128 * 3))
open("out.bin", "wb").write(b"previous")
for args, want, text in ((["13=bomb.png"], 1, "bomb.png: not a readable image: its image data inflates to more than the 65664 bytes"),
                         (["13=badcrc.png"], 1, "badcrc.png: not a readable image: chunk 1 (IDAT at byte 33): its CRC"),
                         (["13=picture.png"], 1, "picture.png: not a readable image: the file does not start with the PNG signature (it looks like a BMP picture)"),
                         (["13=small.png"], 1, "small.png: 64 x 64 pixels; a texture is 128 x 128"),
                         (["13=notpng.png"], 1, "notpng.png: not a readable image"),
                         (["13=huge.png"], 1, "huge.png: 16000 x 16000 pixels; a texture is 128 x 128"),
                         (["13=missing.png"], 1, "missing.png"),
                         (["16=art/key.png"], 2, "slot \"16\" must be a number 0..15"),
                         (["key=art/key.png"], 2, "slot \"key\" must be a number 0..15"),
                         (["art/key.png"], 2, "give an image as SLOT=FILE.png"),
                         (["6=art/key.png", "6=art/ammo.png"], 2, "slot 6 is given twice"),
                         (["13=art/key.png", "--count", "5"], 2, "--count 5 leaves out slot 13"),
                         (["--count", "17"], 2, ""),
                         ([], 2, "no images given")):
    code, msg = run("torva-pack", "build", *args, "-o", "out.bin")
    check(code == want and text in msg and open("out.bin", "rb").read() == b"previous",
          "build %s: exit %d %r, expected %d %r, output untouched" % (args, code, msg, want, text))
os.makedirs("baddir")
png("baddir/99-x.png", 128, 128, lambda x, y: (1, 2, 3, 255))
code, msg = run("torva-pack", "build", "--dir", "baddir", "-o", "out.bin")
check(code == 1 and "baddir/99-x.png: slot \"99\"" in msg and open("out.bin", "rb").read() == b"previous",
      "a file in --dir with no slot 0..15: exit 1 naming it: %r" % msg)
check(not [f for f in os.listdir(".") if f.startswith(".out.bin")], "no temporary files are left behind")
for args, want in ((["--help"], 0), (["--version"], 0), ([], 2), (["build"], 2), (["unpack", "x"], 2)):
    check(run("torva-pack", *args)[0] == want, "torva-pack %s: exit %d" % (args, want))

# --dir names each file it leaves out and why; the slots it takes are built.
os.makedirs("mixed/07-sub.png")
png("mixed/03-red.png", 128, 128, lambda x, y: (255, 0, 0, 255))
open("mixed/notes.txt", "w").write("x")
png("mixed/red.png", 128, 128, lambda x, y: (255, 0, 0, 255))
code, msg = run("torva-pack", "build", "--dir", "mixed", "--count", "16", "-o", "mixed.bin")
check(code == 0 and "skipped mixed/notes.txt: the name is not NN.png" in msg and "skipped mixed/red.png: the name is not NN.png" in msg
      and "skipped mixed/07-sub.png: a folder" in msg and "03-red" not in msg, "--dir names what it skips: %r" % msg)
# --base keeps every slot of the pack it starts from; one image replaces one slot.
png("blue.png", 128, 128, lambda x, y: (0, 0, 255, 255))
code, msg = run("torva-pack", "build", "--base", "mixed.bin", "5=blue.png", "-o", "based.bin")
based, first = open("based.bin", "rb").read(), open("mixed.bin", "rb").read()
slot = lambda data, n: data[8 + n * 65536:8 + (n + 1) * 65536]
check(code == 0 and len(based) == len(first) and slot(based, 3) == slot(first, 3) and slot(based, 5) == bytes([255, 0, 0, 0]) * 16384
      and all(slot(based, n) == slot(first, n) for n in range(len(first) // 65536) if n != 5),
      "--base keeps the other slots and replaces slot 5: %r" % msg)
code, msg = run("torva-pack", "build", "--base", "bad-base.bin", "5=blue.png", "-o", "never.bin")
check(code == 1 and "bad-base.bin" in msg and not os.path.exists("never.bin"), "--base of a missing pack: " + msg)

# ---- every pack rule: the tool's message, and the engine's loader agrees --------------------
good = open("small.bin", "rb").read()
for name, data, text in (("magic", b"TVTY" + good[4:], "magic: the file does not start with \"TVTX\""),
                         ("version", good[:4] + struct.pack("<H", 2) + good[6:], "version 2: must be 1"),
                         ("count 0", good[:6] + struct.pack("<H", 0) + good[8:], "count 0: must be 1..16"),
                         ("count 17", good[:6] + struct.pack("<H", 17) + good[8:], "count 17: must be 1..16"),
                         ("long", good + b"\0", "count 14 needs exactly 917512 bytes"),
                         ("short", good[:-1], "count 14 needs exactly 917512 bytes"),
                         ("header only", good[:8], "file size 8"),
                         ("tiny", good[:5], "shorter than the 8-byte header")):
    open("bad.bin", "wb").write(data)
    code, msg = run("torva-pack", "info", "bad.bin")
    check(code == 1 and "bad.bin: " in msg and text in msg, "%s: exit %d %r, expected %r" % (name, code, msg, text))
    code, msg = run("torva-pack", "extract", "bad.bin", "-o", "never")
    check(code == 1 and not os.path.exists("never"), "%s: extract refuses and writes nothing" % name)

# ---- synth ---------------------------------------------------------------------------------
open("tone.toml", "w").write('rate = 11025\n[[note]]\nwave = "square"\nfreq = 440\nlength = 0.5\n')
code, msg = run("torva-synth", "tone.toml", "-o", "tone.wav")
w = open("tone.wav", "rb").read() if code == 0 else b""
check(code == 0 and w[:4] == b"RIFF" and w[8:16] == b"WAVEfmt " and struct.unpack_from("<HHI", w, 20) == (1, 1, 11025)
      and len(w) == 44 + 2 * (int(0.5 * 11025) + 1), "a 16-bit mono PCM WAV of the notes' length: " + msg)
code, msg = run("torva-synth", "tone.toml", "-o", "tone2.wav")
check(open("tone2.wav", "rb").read() == w, "the same notes give the same bytes")
for text, want in (('[[note]]\nwave = "organ"\n', 'tone-bad.toml:1: wave "organ" is not'),
                   ('[[note]]\nfreq = 440\npitch = 3\n', "tone-bad.toml:3: unknown key 'pitch'"),
                   ('rate = 22050\n', "tone-bad.toml:1: needs at least one [[note]]"),
                   ('[[note]]\nfreq = 20000\n', "tone-bad.toml:1: freq 20000 Hz is not above 0 and below 11025 Hz (half the rate 22050 Hz)"),
                   ('[[note]]\nto = -3\n', "tone-bad.toml:1: to -3 Hz is not 0 (no glide)"),
                   ('[[note]]\nstart = 29\nlength = 2\n', "tone-bad.toml:1: length 2 s from start 29 s does not end within 30 s"),
                   ('[[note]]\nvolume = nan\n', "tone-bad.toml:1: volume nan is not 0..1"),
                   ('rate = 1e300\n[[note]]\n', "tone-bad.toml:1: rate must be a whole number"),
                   ('rate = 96000\n[[note]]\n', "tone-bad.toml:1: rate 96000 Hz is not 8000..48000 Hz"),
                   ("[[note]]\nlength = 1\n" * 257, "tone-bad.toml:513: 257 notes is more than 256"),
                   ("[[note]]\nlength = 30\n" * 5, "tone-bad.toml:9: the notes so far last 150 s together, more than 120 s"),
                   ("x" + ".x" * 35000 + " = 1\n", "tone-bad.toml:1: a dotted key or table name of more than 16 parts"),
                   ('[[note]\n', "tone-bad.toml:1:"),
                   ('rat = 11025\n[[note]]\nfreq = 440\n', "tone-bad.toml:1: unknown key 'rat'"),
                   ('\nrate = 11025.5\n[[note]]\n', "tone-bad.toml:2: rate must be a whole number of samples per second (Hz)"),
                   ('rate = 1e12\n[[note]]\n', "tone-bad.toml:1: rate must be a whole number"),
                   ('[[note]]\nattack = -1\n', "tone-bad.toml:1: attack -1 s is not 0..30 s"),
                   ('[[note]]\nrelease = 31\n', "tone-bad.toml:1: release 31 s is not 0..30 s")):
    open("tone-bad.toml", "w").write(text)
    code, msg = run("torva-synth", "tone-bad.toml", "-o", "never.wav")
    check(code == 1 and msg.startswith(want) and not os.path.exists("never.wav"), "synth %r: %r, expected %r" % (text, msg, want))
check(run("torva-synth", "tone.toml")[0] == 2, "torva-synth without -o: exit 2")
for src in ("missing.toml", "folder.bin"):
    code, msg = run("torva-synth", src, "-o", "never.wav")
    check(code == 1 and msg.startswith(src + ": cannot read the file") and not os.path.exists("never.wav"), "synth of %s: %r" % (src, msg))
for tool in ("torva-synth", "torva-art"):
    code, msg = run(tool, "--help")
    check(code == 0 and "usage: " + tool in msg, tool + " --help: exit 0 and the usage")
# One version for the whole project, the one CMake sets.
version = open(os.path.join(os.environ["E2E_ROOT"], "CMakeLists.txt")).read().split("project(torva VERSION ")[1].split()[0]
for tool in ("torva-pack", "torva-synth", "torva-art", "torva-level", "torva-play", "torva-preview"):
    code, msg = run(tool, "--version")
    check(code == 0 and msg.strip() == tool + " " + version, "%s --version: %r" % (tool, msg))

finish()
PY
echo "tools_pack: 1 passed, 0 failed"
