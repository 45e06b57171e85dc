#!/usr/bin/env bash
# The Linux game under Xvfb: a window titled as the game, a 1280 x 960 client area drawn as
# 4 x 4 blocks and never rescaled on resize (cut off or left unpainted); Esc and closing the window end it with exit code 0.
source "$(dirname "$0")/lib.sh"
[ -x "$E2E_LINUX" ] || fail "build/linux/torva is missing"
e2e_display
title=$(e2e_title)
cd "$E2E_TMP"
mkdir -p game/assets && cd game

# Esc with the window focused.
"$E2E_LINUX" & pid=$!
E2E_PIDS+=($pid)
w=$(e2e_window "$title")
size=$(e2e_size "$w")
[ "$size" = 1280x960 ] || fail "client area is $size, not 1280x960"
e2e_focus "$w"
e2e_shows_game "$w" "$E2E_TMP/shown.png" || fail "the window does not show the game's frame as 4 x 4 blocks"
# A larger window: the picture stays 1280 x 960 at the top-left corner; a smaller one cuts it
# off. The game repaints on its next frames; under load that may take a moment.
resized() {   # resized WIDTH HEIGHT REGION-WIDTH REGION-HEIGHT NAME
  xdotool windowsize "$w" "$1" "$2"
  local i
  for i in $(seq 20); do
    sleep 0.25
    [ "$(e2e_size "$w")" = "$1x$2" ] || continue
    e2e_capture "$w" "$E2E_TMP/$5.png"
    e2e_blocks "$E2E_TMP/$5.png" "$3" "$4" 2>/dev/null &&
      e2e_similar "$E2E_TMP/shown.png" "$E2E_TMP/$5.png" "$3" "$4" 90 2>/dev/null && return 0
  done
  return 1
}
resized 1500 1100 1280 960 grown || fail "grown window: the picture was rescaled or moved"
resized 800 600 800 600 shrunk || fail "shrunk window: the picture was rescaled or moved"
e2e_tap Escape
code=0; e2e_wait_exit $pid 10 || code=$?
[ $code = 0 ] || fail "exit code $code after Esc"
note "Esc: exit 0; $size; no rescale on resize"

# The close request, as a user closing the window.
"$E2E_LINUX" & pid=$!
E2E_PIDS+=($pid)
w=$(e2e_window "$title")
sleep 0.3
e2e_close "$w"
code=0; e2e_wait_exit $pid 10 || code=$?
[ $code = 0 ] || fail "exit code $code after closing the window"
note "close: exit 0"
echo "window_linux: 2 passed, 0 failed"
