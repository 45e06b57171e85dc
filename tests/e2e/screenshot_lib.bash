# The F12 checks shared by screenshot_linux.sh and screenshot_win32.sh (sourced after lib.sh).
# Each runs the game with CMD... in a fresh game folder (built-in level) and ends it with Esc.

# shot_watch DIR SECONDS OUT: counts in OUT every file moved into place as DIR/screenshot.bmp.
shot_watch() {
  python3 - "$1" "$2" "$3" <<'PY' &
import ctypes, os, select, struct, sys, time
d, secs, out = sys.argv[1], float(sys.argv[2]), sys.argv[3]
libc = ctypes.CDLL("libc.so.6", use_errno=True)
IN_MOVED_TO, IN_CLOSE_WRITE = 0x80, 0x08
fd = libc.inotify_init1(os.O_NONBLOCK)
libc.inotify_add_watch(fd, d.encode(), IN_MOVED_TO | IN_CLOSE_WRITE)
open(out + ".ready", "w").close()
moves = 0
end = time.time() + secs
while time.time() < end:
    r, _, _ = select.select([fd], [], [], 0.05)
    if not r: continue
    buf = os.read(fd, 65536)
    i = 0
    while i < len(buf):
        _, mask, _, n = struct.unpack_from("iIII", buf, i)
        name = buf[i + 16:i + 16 + n].rstrip(b"\0").decode()
        i += 16 + n
        if mask & IN_MOVED_TO and name.lower() == "screenshot.bmp": moves += 1
with open(out, "w") as f: f.write(str(moves))
PY
  E2E_PIDS+=($!)
  SHOT_WATCHER=$!
  local i=0
  while [ ! -e "$3.ready" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
}

# shot_wait FILE: waits up to 10 s for FILE to exist.
shot_wait() {
  local i=0
  while [ ! -e "$1" ]; do
    sleep 0.1
    i=$((i + 1))
    [ $i -ge 100 ] && fail "no $1 after 10 s"
  done
}

# shot_same_as_window BMP CAPTURE.png: the bitmap's pixels equal the frame in the capture (every
# fourth pixel), except the frame-rate digits, which count on between the two.
shot_same_as_window() {
  local a=$E2E_TMP/shot.rgb b=$E2E_TMP/window.rgb
  "$E2E_CONVERT" "bmp:$1" -depth 8 "rgb:$a" || fail "ImageMagick cannot read $1"
  "$E2E_CONVERT" "$2" -crop 1280x960+0+0 +repage -sample 320x240 -depth 8 "rgb:$b"
  python3 - "$a" "$b" <<'PY'
import sys
a, b = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
if len(a) != 320 * 240 * 3 or len(b) != len(a): sys.exit("sizes %d %d" % (len(a), len(b)))
bad = []
for y in range(240):
    for x in range(320):
        if 42 <= x < 82 and 24 <= y < 33: continue   # the FPS number
        i = (y * 320 + x) * 3
        if a[i:i + 3] != b[i:i + 3]: bad.append((x, y))
if bad: sys.exit("%d pixels differ from the window, first at %s" % (len(bad), bad[0]))
PY
}

screenshot_run() {
  local label=$1
  shift
  local game=$E2E_TMP/game-$label
  mkdir -p "$game/assets"
  cd "$game"
  "$@" >"$E2E_TMP/out-$label" 2>&1 & local pid=$!
  E2E_PIDS+=($pid)
  local w
  w=$(e2e_window "$(e2e_title)")
  e2e_focus "$w"
  sleep 0.5
  e2e_tap F12
  shot_wait screenshot.bmp
  sleep 0.3
  if ! kill -0 $pid 2>/dev/null; then
    local code=0
    wait $pid || code=$?
    fail "$label: the game ended after F12 (exit code $code): $(cat "$E2E_TMP/out-$label")"
  fi
  e2e_capture "$w" "$E2E_TMP/window-$label.png" || fail "$label: cannot capture the window"
  local size info
  size=$(stat -c %s screenshot.bmp)
  [ "$size" = 307254 ] || fail "$label: screenshot.bmp is $size bytes, not 307254"
  info=$(identify -format '%m %w %h' screenshot.bmp) || fail "$label: identify cannot read it"
  [ "$info" = "BMP3 320 240" ] || fail "$label: identify says '$info'"
  shot_same_as_window screenshot.bmp "$E2E_TMP/window-$label.png" || fail "$label: the file is not the frame"
  [ "$(ls -A | sort | tr '\n' ' ')" = "assets screenshot.bmp " ] || fail "$label: left behind: $(ls -A)"
  e2e_tap Escape
  local code=0
  e2e_wait_exit $pid 15 || code=$?
  [ $code = 0 ] || fail "$label: exit code $code after Esc"
  note "$label: $size bytes, identify: $info, pixels equal the window"
  cd "$E2E_TMP"
}

# shot_count_run LABEL CMD...: three presses (one held) write exactly three files.
shot_count_run() {
  local label=$1
  shift
  local game=$E2E_TMP/count-$label
  mkdir -p "$game/assets"
  cd "$game"
  "$@" & local pid=$!
  E2E_PIDS+=($pid)
  local w
  w=$(e2e_window "$(e2e_title)")
  e2e_focus "$w"
  sleep 0.5
  shot_watch "$game" 4 "$E2E_TMP/moves-$label"
  e2e_tap F12
  sleep 0.6
  e2e_hold F12 0.5
  sleep 0.6
  e2e_tap F12
  wait "$SHOT_WATCHER" 2>/dev/null || true
  local moves
  moves=$(cat "$E2E_TMP/moves-$label")
  [ "$moves" = 3 ] || fail "$label: three presses wrote screenshot.bmp $moves times"
  [ "$(stat -c %s screenshot.bmp)" = 307254 ] || fail "$label: the last file is not 307254 bytes"
  e2e_tap Escape
  local code=0
  e2e_wait_exit $pid 15 || code=$?
  [ $code = 0 ] || fail "$label: exit code $code after Esc"
  note "$label: three presses (one held 0.5 s), three files"
  cd "$E2E_TMP"
}

# shot_blocked_run LABEL CMD...: a directory named screenshot.bmp; F12 changes nothing, the game
# goes on and ends normally with Esc.
shot_blocked_run() {
  local label=$1
  shift
  local game=$E2E_TMP/blocked-$label
  mkdir -p "$game/assets" "$game/screenshot.bmp"
  touch "$game/screenshot.bmp/keep"
  cd "$game"
  "$@" >"$E2E_TMP/out-$label" 2>&1 & local pid=$!
  E2E_PIDS+=($pid)
  local w
  w=$(e2e_window "$(e2e_title)")
  e2e_focus "$w"
  sleep 0.5
  e2e_tap F12
  sleep 0.8
  kill -0 $pid 2>/dev/null || fail "$label: the game ended after F12"
  [ -d screenshot.bmp ] && [ -e screenshot.bmp/keep ] || fail "$label: the directory was touched"
  [ "$(ls -A | sort | tr '\n' ' ')" = "assets screenshot.bmp " ] || fail "$label: left behind: $(ls -A)"
  e2e_tap Escape
  local code=0
  e2e_wait_exit $pid 15 || code=$?
  [ $code = 0 ] || fail "$label: exit code $code after Esc"
  note "$label: a directory named screenshot.bmp: nothing changed, the game went on"
  cd "$E2E_TMP"
}
