# Helpers of the tests of the installed and shipped game (sourced after lib.sh).

# ship_ceiling LEVEL_NAME: the ceiling colour of a campaign level, from its source, as RRGGBB.
ship_ceiling() {
  sed -n 's/^ceiling = 0x\([0-9A-Fa-f]\{6\}\).*/\1/p' "$E2E_ROOT/assets-src/levels/$1.toml" | head -1
}

# ship_colour_share BMP RRGGBB -> the number of pixels of exactly that colour in the bitmap.
ship_colour_count() {
  "$E2E_CONVERT" "bmp:$1" -depth 8 rgb:- | python3 -c '
import sys
d = sys.stdin.buffer.read()
want = bytes.fromhex(sys.argv[1])
print(sum(1 for i in range(0, len(d), 3) if d[i:i + 3] == want))
' "$2"
}

source "$(dirname "${BASH_SOURCE[0]}")/screenshot_lib.bash"

# ship_wait_screenshot DIR: waits up to 10 s for the screenshot.bmp F12 writes into DIR, and a
# moment more for the game to go on.
ship_wait_screenshot() {
  shot_wait "$1/screenshot.bmp"
  sleep 0.3
}

# ship_play_shot DIR LEVEL_NAME CMD...: starts CMD... in the background, skips the level's
# opening cutscene (Tab), presses F12 and waits for DIR/screenshot.bmp; the frame must show the
# ceiling of campaign level LEVEL_NAME over at least a tenth of the picture (the built-in level
# has none of it). Ends the game with Esc and expects exit code 0.
ship_play_shot() {
  local dir=$1 level=$2
  shift 2
  rm -f "$dir/screenshot.bmp"
  "$@" >"$E2E_TMP/game.log" 2>&1 &
  local pid=$!
  E2E_PIDS+=($pid)
  local w
  w=$(e2e_window "$(e2e_title)")
  e2e_focus "$w"
  sleep 1
  e2e_tap Tab
  sleep 0.8
  e2e_tap F12
  ship_wait_screenshot "$dir"
  local colour count
  colour=$(ship_ceiling "$level")
  [ -n "$colour" ] || fail "no ceiling colour in assets-src/levels/$level.toml"
  count=$(ship_colour_count "$dir/screenshot.bmp" "$colour")
  [ "$count" -ge 7680 ] || fail "the frame does not show $level (ceiling $colour on $count pixels)"
  e2e_focus "$w"
  e2e_tap Escape
  local rc=0
  timeout 20 tail --pid="$pid" -f /dev/null || fail "the game did not end on Esc"
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "the game ended with exit code $rc: $(cat "$E2E_TMP/game.log")"
}
