# Helpers for end-to-end tests of the real binaries (sourced). A display of the test's own
# (Xvfb on a free display number), finding and focusing windows, keys, capture, closing.
# Each test runs in a scratch folder of its own; everything is cleaned up on exit.
set -u
E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
E2E_LINUX=$E2E_ROOT/build/linux/torva
E2E_WIN32=$E2E_ROOT/build/win32/torva.exe
E2E_PLAY=$E2E_ROOT/build/linux/torva-play
E2E_LEVEL=$E2E_ROOT/build/linux/torva-level   # test levels are compiled from their sources
E2E_PLAY_WIN32=$E2E_ROOT/build/win32/torva-play.exe
E2E_ASSETS=$E2E_ROOT/build/game/assets   # made by scripts/make-assets (make test does it first)
E2E_CONVERT=/usr/bin/convert
E2E_TMP=$(mktemp -d /tmp/torva-e2e.XXXXXX)
E2E_PIDS=()
# The Python parts of the tests share their checks (e2e_checks.py: check, runner, finish).
export PYTHONPATH="$E2E_ROOT/tests/e2e${PYTHONPATH:+:$PYTHONPATH}"

e2e_cleanup() {
  for p in "${E2E_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  for p in "${E2E_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "  $*"; }

# e2e_exits CODE PART PROGRAM ARGS...: PROGRAM exits with CODE and says PART (on standard error
# or output, which stay in out.txt and err.txt of the current folder); counts one in $passed.
e2e_exits() {
  local want=$1 part=$2 code=0
  shift 2
  "$@" >out.txt 2>err.txt || code=$?
  [ "$code" = "$want" ] || fail "$(basename "$1") ${*:2} gave exit $code, not $want: $(cat err.txt)"
  grep -qF -- "$part" err.txt out.txt || fail "$(basename "$1") ${*:2} did not say '$part': $(cat err.txt)"
  passed=$((${passed:-0} + 1))
}

# Starts Xvfb on a free display (its screen WIDTHxHEIGHT, 1600x1200 unless given) and exports
# DISPLAY.
e2e_display() {
  local fifo=$E2E_TMP/displayfd.$RANDOM
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${1:-1600x1200}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  local n
  read -r -t 20 n <"$fifo" || fail "Xvfb did not start"
  export DISPLAY=":$n"
}

# A wine prefix of the test's own, with a persistent wineserver.
e2e_wine() {
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEPREFIX=$E2E_TMP/wine
  wineboot -i >/dev/null 2>&1 || true
  wineserver -p >/dev/null 2>&1 || true
}

# e2e_wine_pids PATTERN -> the Linux PIDs of this test's wine programs (those of its own prefix)
# whose command line matches the extended regular expression PATTERN. A program started by a
# wine program is not its Linux child (wine starts it afresh), and other tests' wine programs
# may run at the same time: the prefix tells ours.
e2e_wine_pids() {
  local p
  for p in $(pgrep -f -- "$1"); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$p"
  done
  return 0
}

# The game's window title (kWindowTitle), with the version the build sets (CMakeLists.txt).
e2e_title() {
  local version
  version=$(sed -n 's/^project(torva VERSION \([^ ]*\) .*/\1/p' "$E2E_ROOT/CMakeLists.txt")
  echo "TORVA ENGINE 3D - Retro Raycaster [r$version]"
}

# e2e_window TITLE -> prints the window id (waits up to 30 s); the title is matched exactly.
e2e_window() {
  local w pattern
  pattern=$(printf '%s' "$1" | sed 's/[][\.*^$()+?{}|]/\\&/g')
  w=$(timeout 30 xdotool search --sync --onlyvisible --name "^$pattern\$" 2>/dev/null | head -1) || true
  [ -n "$w" ] || fail "no window titled '$1'"
  echo "$w"
}

e2e_focus() {   # e2e_focus WINDOW
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool mousemove --window "$1" 640 480 2>/dev/null || true
}

e2e_hold() { xdotool keydown "$1"; sleep "${2:-0.25}"; xdotool keyup "$1"; }   # KEY SECONDS
e2e_tap() { xdotool key --delay 100 "$1"; }

# e2e_size WINDOW -> "WIDTHxHEIGHT"
e2e_size() { xwininfo -id "$1" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}'; }

# e2e_capture WINDOW FILE.png
e2e_capture() {
  xwd -silent -id "$1" -out "$E2E_TMP/cap.xwd" && "$E2E_CONVERT" "xwd:$E2E_TMP/cap.xwd" "$2"
}

# e2e_blocks IMAGE WIDTH HEIGHT: the top-left WIDTH x HEIGHT of IMAGE is made of uniform 4 x 4
# blocks (a 320 x 240 frame shown four times enlarged).
e2e_blocks() {
  "$E2E_CONVERT" "$1" -crop "$2x$3+0+0" -depth 8 rgb:- | python3 -c '
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
d = sys.stdin.buffer.read()
if len(d) != w * h * 3: sys.exit("short image")
for y in range(h):
    row = d[y * w * 3:(y + 1) * w * 3]
    top = d[(y & ~3) * w * 3:((y & ~3) + 1) * w * 3]
    if row != top: sys.exit("row %d differs from row %d" % (y, y & ~3))
    for x in range(0, w, 4):
        if row[x * 3:x * 3 + 12] != row[x * 3:x * 3 + 3] * 4: sys.exit("block at %d,%d" % (x, y))
' "$2" "$3"
}

# e2e_similar A B WIDTH HEIGHT PERCENT: at least PERCENT % of the pixels of the top-left
# WIDTH x HEIGHT of two images are equal (a live game changes a few: the frame counter, enemies).
e2e_similar() {
  python3 - "$@" <<'PY'
import subprocess, sys
a, b, w, h, pct = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
def rgb(f):
    return subprocess.run(["/usr/bin/convert", f, "-crop", "%dx%d+0+0" % (w, h), "-depth", "8", "rgb:-"],
                          check=True, capture_output=True).stdout
x, y = rgb(a), rgb(b)
if len(x) != w * h * 3 or len(y) != w * h * 3: sys.exit("short image")
same = sum(1 for i in range(0, len(x), 3) if x[i:i + 3] == y[i:i + 3])
share = 100.0 * same / (w * h)
if share < pct: sys.exit("only %.1f%% of the pixels agree" % share)
PY
}

# e2e_shows_game WINDOW CAPTURE.png: the window's client area is made of 4 x 4 blocks and, read
# back at 320 x 240, agrees with the frame torva-play draws after one idle tick in the current
# folder (colours, orientation; the frame counter and moving enemies may differ). Retries for up
# to 5 s while the first frames arrive; leaves the last capture in CAPTURE.png.
e2e_shows_game() {
  printf '1 -\n' >"$E2E_TMP/idle.keys"
  "$E2E_PLAY" --shot "1:$E2E_TMP/replay.png" "$E2E_TMP/idle.keys" || fail "torva-play failed"
  local i
  for i in $(seq 20); do
    e2e_capture "$1" "$2"
    if e2e_blocks "$2" 1280 960 2>/dev/null; then
      "$E2E_CONVERT" "$2" -crop 1280x960+0+0 -sample 320x240 "$E2E_TMP/small.png"
      e2e_similar "$E2E_TMP/replay.png" "$E2E_TMP/small.png" 320 240 95 2>/dev/null && return 0
    fi
    sleep 0.25
  done
  return 1
}

# Sends the window manager's close request (WM_DELETE_WINDOW), as a user closing the window.
e2e_close() {
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
d = x.XOpenDisplay(None)
w = int(sys.argv[1])
class Ev(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5), ("pad", ctypes.c_char * 96)]
e = Ev()
e.type = 33  # ClientMessage
e.window = w
e.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.format = 32
e.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XSendEvent(d, w, 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
PY
}

# e2e_wait_exit PID SECONDS -> the exit code (fails on time-out)
e2e_wait_exit() {
  local pid=$1 secs=${2:-15} i=0
  while kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    i=$((i + 1))
    [ $i -ge $((secs * 10)) ] && fail "process $pid still running after $secs s"
  done
  wait "$pid"
}
