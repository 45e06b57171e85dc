#!/usr/bin/env bash
# The Linux game under Xvfb: a window titled as the game, opening at 1280 x 960 (3x on a screen
# too small for that); the frame shown at the largest whole multiple that fits, centred on
# black, pixel for pixel the game's frame enlarged, after a resize, below 1x and in full screen
# (F11, back with Alt+Enter); Esc and closing the window end it with exit code 0.
source "$(dirname "$0")/lib.sh"
[ -x "$E2E_LINUX" ] || fail "build/linux/torva is missing"
e2e_display 1920x1080
title=$(e2e_title)
cd "$E2E_TMP"
mkdir -p game/assets && cd game

# e2e_shows_exactly WINDOW X Y WIDTH HEIGHT NAME: the window shows the game's frame at the
# rectangle (X, Y, WIDTH, HEIGHT) (window pixel j showing frame pixel j * 240 / HEIGHT) and
# black everywhere else, pixel for pixel. The frame is the game's own: F12 writes it to
# screenshot.bmp. Retries while the game's frame moves on between the two (the frame counter).
e2e_shows_exactly() {
  local i
  for i in $(seq 12); do
    rm -f screenshot.bmp
    e2e_tap F12
    local j
    for j in $(seq 20); do [ -s screenshot.bmp ] && break; sleep 0.1; done
    e2e_capture "$1" "$E2E_TMP/$6.png" || continue
    python3 - "$E2E_TMP/$6.png" screenshot.bmp "$2" "$3" "$4" "$5" <<'PY' && return 0
import subprocess, sys
cap, shot = sys.argv[1], sys.argv[2]
x0, y0, w, h = map(int, sys.argv[3:7])
def rgb(f):
    return subprocess.run(["/usr/bin/convert", f, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
W, H = map(int, subprocess.run(["/usr/bin/convert", cap, "-format", "%w %h", "info:"],
                               check=True, capture_output=True, text=True).stdout.split())
c, f = rgb(cap), rgb(shot)
if len(f) != 320 * 240 * 3 or len(c) != W * H * 3:
    sys.exit("short image")
cols = [i * 320 // w for i in range(w)]
rows = {}
def expected(y):
    if not (y0 <= y < y0 + h):
        return bytes(W * 3)
    r = (y - y0) * 240 // h
    if r not in rows:
        src = f[r * 960:(r + 1) * 960]
        rows[r] = (bytes(x0 * 3) + b"".join(src[k * 3:k * 3 + 3] for k in cols) +
                   bytes((W - x0 - w) * 3))
    return rows[r]
for y in range(H):
    got, want = c[y * W * 3:(y + 1) * W * 3], expected(y)
    if got != want:
        x = next(i for i in range(W) if got[i * 3:i * 3 + 3] != want[i * 3:i * 3 + 3])
        sys.exit("pixel %d,%d is %s, not %s" % (x, y, got[x * 3:x * 3 + 3].hex(),
                                                 want[x * 3:x * 3 + 3].hex()))
PY
    sleep 0.3
  done
  return 1
}

# resized WINDOW WIDTH HEIGHT: waits until the window has that size.
sized() {
  local i
  for i in $(seq 40); do
    [ "$(e2e_size "$1")" = "$2x$3" ] && return 0
    sleep 0.1
  done
  return 1
}

# The window manager's part of full screen (this display has no window manager).
python3 "$E2E_ROOT/tests/e2e/fullscreen_wm.py" >"$E2E_TMP/wm.out" 2>&1 & E2E_PIDS+=($!)
for _ in $(seq 50); do grep -q ready "$E2E_TMP/wm.out" 2>/dev/null && break; sleep 0.1; done

"$E2E_LINUX" 2>>"$E2E_TMP/game.err" & pid=$!
E2E_PIDS+=($pid)
w=$(e2e_window "$title")
size=$(e2e_size "$w")
[ "$size" = 1280x960 ] || fail "client area is $size, not 1280x960"
e2e_focus "$w"
e2e_shows_game "$w" "$E2E_TMP/shown.png" || fail "the window does not show the game's frame as 4 x 4 blocks"
e2e_shows_exactly "$w" 0 0 1280 960 at4x || fail "1280 x 960: not the game's frame enlarged 4 times"
# Resized: the largest whole multiple that fits, centred; below 1x the shape is kept.
xdotool windowsize "$w" 800 600
sized "$w" 800 600 || fail "the window did not take 800 x 600"
e2e_shows_exactly "$w" 80 60 640 480 at2x || fail "800 x 600: not the frame 2x, centred"
xdotool windowsize "$w" 1500 1000
sized "$w" 1500 1000 || fail "the window did not take 1500 x 1000"
e2e_shows_exactly "$w" 110 20 1280 960 grown || fail "1500 x 1000: not the frame 4x, centred"
xdotool windowsize "$w" 200 300
sized "$w" 200 300 || fail "the window did not take 200 x 300"
e2e_shows_exactly "$w" 0 75 200 150 below1x || fail "200 x 300: not the frame at 200 x 150, centred"
xdotool windowsize "$w" 800 600
sized "$w" 800 600 || fail "the window did not take 800 x 600 again"
# F11: the whole 1920 x 1080 screen, the frame 4x in its middle; Alt+Enter: back.
e2e_focus "$w"
e2e_tap F11
sized "$w" 1920 1080 || fail "F11: the window is $(e2e_size "$w"), not the screen"
e2e_shows_exactly "$w" 320 60 1280 960 fullscreen || fail "full screen: not the frame 4x, centred"
e2e_tap alt+Return
sized "$w" 800 600 || fail "Alt+Enter: the window is $(e2e_size "$w"), not 800 x 600 again"
e2e_shows_exactly "$w" 80 60 640 480 windowed || fail "back from full screen: not the frame 2x, centred"
e2e_focus "$w"
e2e_tap Escape
code=0; e2e_wait_exit $pid 10 || code=$?
[ $code = 0 ] || fail "exit code $code after Esc"
note "Esc: exit 0; $size; scaled and centred at 800x600, 1500x1000, 200x300 and in full screen"

# The close request, as a user closing the window.
"$E2E_LINUX" 2>>"$E2E_TMP/game.err" & pid=$!
E2E_PIDS+=($pid)
w=$(e2e_window "$title")
sleep 0.3
e2e_close "$w"
code=0; e2e_wait_exit $pid 10 || code=$?
[ $code = 0 ] || fail "exit code $code after closing the window"
note "close: exit 0"

# A screen too small for 1280 x 960: the window opens at 960 x 720.
e2e_display 1024x768
"$E2E_LINUX" 2>>"$E2E_TMP/game.err" & pid=$!
E2E_PIDS+=($pid)
w=$(e2e_window "$title")
size=$(e2e_size "$w")
[ "$size" = 960x720 ] || fail "on a 1024 x 768 screen the client area is $size, not 960x720"
e2e_focus "$w"
e2e_shows_exactly "$w" 0 0 960 720 small || fail "960 x 720: not the frame enlarged 3 times"
e2e_tap Escape
code=0; e2e_wait_exit $pid 10 || code=$?
[ $code = 0 ] || fail "exit code $code after Esc on the small screen"
note "1024x768 screen: opens at $size"
echo "window_linux: 3 passed, 0 failed"
