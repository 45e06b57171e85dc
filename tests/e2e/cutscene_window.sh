#!/usr/bin/env bash
# A level whose cutscene starts by itself, in the real Linux window and in torva.exe under wine:
# the frame shows the letterbox bars, the skip hint and the caption and no HUD, the looped sound
# of the script reaches the audio output, and Tab ends the cutscene and its sound.
source "$(dirname "$0")/lib.sh"
set -e
[ -x "$E2E_LINUX" ] || fail "build/linux/torva is not built"

game=$E2E_TMP/game
mkdir -p "$game/assets/sounds"
# A level of version 4: walls round the edge, the start at cell (3, 3) facing +x, and a script
# showing a two-line caption and looping a hum from tick 0 until an End at tick 3000 (48 s).
cat >"$E2E_TMP/map.toml" <<'TOML'
start = { x = 3, y = 3, angle = 0 }
autostart = true
grid = [
  "11111111111111111111111111111111",
  "1..............................1",
  "1..............................1",
  "1.......2......................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "1..............................1",
  "11111111111111111111111111111111",
]

[[text]]
text = "Where am I?\nThe maze awaits."

[[text]]
id = "hum"
text = "hum.wav"

[[event]]
tick = 0
op = "ShowCaption"
text = 0
ticks = 0

[[event]]
tick = 0
op = "PlaySound"
sound = "hum"
loop = true

[[event]]
tick = 3000
op = "End"
TOML
"$E2E_LEVEL" compile "$E2E_TMP/map.toml" -o "$game/assets/map.dat" || fail "cannot compile the test level"
sox -n -r 22050 -b 16 -c 1 "$game/assets/sounds/hum.wav" synth 0.3 square 220 vol 0.5

# e2e_frame CAPTURE.png OUT.rgb: the window's 1280 x 960 pixels as raw RGB.
e2e_frame() { "$E2E_CONVERT" "$1" -crop 1280x960+0+0 -depth 8 "rgb:$2"; }

# check_cutscene FILE.rgb [SCALE]: bars, hint, caption band and text, and nothing of a HUD, in
# raw RGB of the frame enlarged SCALE times (4: the window, 1: the screenshot file).
check_cutscene() {
  python3 - "$1" "${2:-4}" <<'PY'
import sys
raw = open(sys.argv[1], "rb").read()
k = int(sys.argv[2])
assert len(raw) == 320 * 240 * 3 * k * k, f"capture is {len(raw)} bytes"
def px(x, y):   # the frame pixel (x, y): the centre of its k x k block
    o = ((k * y + k // 2) * 320 * k + k * x + k // 2) * 3
    return raw[o] << 16 | raw[o + 1] << 8 | raw[o + 2]
errors = []
hint = lambda x, y: 231 <= x <= 312 and 9 <= y <= 19
lit = [(x, y) for y in list(range(52)) + list(range(189, 240)) for x in range(320)
       if px(x, y) != 0 and not hint(x, y)]
if lit:
    errors.append(f"{len(lit)} lit pixels in the bars outside the skip hint (a HUD?), first {lit[:5]}")
if not any(px(x, y) == 0x808080 for x in range(232, 312) for y in range(10, 18)):
    errors.append("no grey skip hint at (232, 10)")
# "Where am I?" is 11 characters at x 116, "The maze awaits." 16 at x 96.
for line, (n, y) in enumerate(((11, 160), (16, 170))):
    x0 = 160 - 4 * n
    white = [(x, yy) for x in range(320) for yy in range(y, y + 8) if px(x, yy) == 0xFFFFFF]
    if not white:
        errors.append(f"no caption text in line {line}")
    elif min(x for x, _ in white) < x0 or max(x for x, _ in white) >= x0 + 8 * n:
        errors.append(f"caption line {line} outside columns {x0}..{x0 + 8 * n - 1}")
# The band is darkened: the view behind it is never brighter than half of full white.
if any((px(x, 158) >> 16) > 0x7F for x in range(0, 320, 7)):
    errors.append("caption band not darkened")
if sum(1 for x in range(320) for y in range(60, 150) if px(x, y) != 0) < 1000:
    errors.append("no 3D view between the bars")
if errors:
    print("\n".join(errors))
    sys.exit(1)
PY
}

# loudest RAW FROM: the largest |sample| of signed 16-bit output from byte FROM on.
loudest() {
  python3 - "$1" "${2:-0}" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()[int(sys.argv[2]) & ~1:]
n = len(data) // 2
print(max((abs(s) for s in struct.unpack(f"<{n}h", data[:2 * n])), default=0))
PY
}

e2e_display

# ---- Linux ------------------------------------------------------------------------------
note "Linux window"
out=$E2E_TMP/out.raw
(cd "$game" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out" exec "$E2E_LINUX") >/dev/null 2>&1 &
pid=$!
E2E_PIDS+=($pid)
W=$(e2e_window "$(e2e_title)")
e2e_focus "$W"
sleep 1.5
e2e_capture "$W" "$E2E_TMP/linux.png"
e2e_frame "$E2E_TMP/linux.png" "$E2E_TMP/linux.rgb"
check_cutscene "$E2E_TMP/linux.rgb" || fail "Linux frame during the cutscene"
[ "$(loudest "$out")" -gt 1000 ] || fail "the script's sound did not reach the audio output"
# F12 during the cutscene: the screenshot file holds the same cutscene frame.
e2e_tap F12
for _ in $(seq 50); do [ -s "$game/screenshot.bmp" ] && break; sleep 0.1; done
"$E2E_CONVERT" "bmp:$game/screenshot.bmp" -depth 8 "rgb:$E2E_TMP/shot.rgb" || fail "no screenshot.bmp"
check_cutscene "$E2E_TMP/shot.rgb" 1 || fail "screenshot during the cutscene"
sleep 0.5
size=$(stat -c %s "$out")
[ "$(loudest "$out" $((size - 38400)))" -gt 1000 ] || fail "the looped sound stopped by itself"
e2e_tap Tab
sleep 0.5
size=$(stat -c %s "$out")
sleep 0.5
[ "$(loudest "$out" "$size")" -lt 100 ] || fail "the sound plays on after Tab"
e2e_capture "$W" "$E2E_TMP/after.png"
e2e_frame "$E2E_TMP/after.png" "$E2E_TMP/after.rgb"
check_cutscene "$E2E_TMP/after.rgb" >/dev/null && fail "the cutscene look stays after Tab"
# C plays the script again; closing the window while its loop plays ends the program cleanly.
e2e_tap c
sleep 0.7
size=$(stat -c %s "$out")
[ "$(loudest "$out" $((size - 38400)))" -gt 1000 ] || fail "C did not start the script's sound again"
e2e_close "$W"
rc=$(e2e_wait_exit "$pid" 15) || true
[ "${rc:-0}" = 0 ] || fail "Linux exit code $rc"

# ---- Win32 under wine -------------------------------------------------------------------
if [ ! -f "$E2E_WIN32" ]; then
  note "build/win32/torva.exe not built: Win32 part skipped"
  exit 0
fi
note "torva.exe under wine"
# wine's one sound device: an ALSA file plugin that writes what it plays to out.wav.
export HOME=$E2E_TMP/home
mkdir -p "$HOME"
printf 'pcm.!default { type file; slave.pcm "null"; file "%s"; format "wav" }\n' "$E2E_TMP/out.wav" >"$HOME/.asoundrc"
e2e_wine
(cd "$game" && exec wine "$E2E_WIN32") >/dev/null 2>&1 &
pid=$!
E2E_PIDS+=($pid)
W=$(e2e_window "$(e2e_title)")
e2e_focus "$W"
sleep 2
e2e_capture "$W" "$E2E_TMP/win32.png"
e2e_frame "$E2E_TMP/win32.png" "$E2E_TMP/win32.rgb"
check_cutscene "$E2E_TMP/win32.rgb" || fail "Win32 frame during the cutscene"
cmp -s "$E2E_TMP/linux.rgb" "$E2E_TMP/win32.rgb" || fail "the Linux and Win32 frames differ"
[ -f "$E2E_TMP/out.wav" ] && [ "$(loudest "$E2E_TMP/out.wav" 44)" -gt 1000 ] || fail "PlaySoundA played nothing"
e2e_close "$W"
rc=$(e2e_wait_exit "$pid" 15) || true
[ "${rc:-0}" = 0 ] || fail "Win32 exit code $rc"
echo "cutscene_window: passed"
