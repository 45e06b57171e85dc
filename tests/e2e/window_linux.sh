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
sleep 0.3
e2e_capture "$w" "$E2E_TMP/shown.png"
e2e_blocks "$E2E_TMP/shown.png" 1280 960 || fail "the frame is not shown as 4 x 4 blocks"
e2e_matches_replay "$E2E_TMP/shown.png" || fail "the window does not show the game's frame"
# A larger window: the picture stays 1280 x 960 at the top-left corner.
xdotool windowsize "$w" 1500 1100
sleep 0.5
[ "$(e2e_size "$w")" = 1500x1100 ] || fail "window did not grow"
e2e_capture "$w" "$E2E_TMP/grown.png"
e2e_blocks "$E2E_TMP/grown.png" 1280 960 || fail "grown window: not 4 x 4 blocks (rescaled?)"
e2e_similar "$E2E_TMP/shown.png" "$E2E_TMP/grown.png" 1280 960 90 ||
  fail "the picture moved when the window grew"
# A smaller one cuts the picture off instead.
xdotool windowsize "$w" 800 600
sleep 0.5
e2e_capture "$w" "$E2E_TMP/shrunk.png"
e2e_blocks "$E2E_TMP/shrunk.png" 800 600 || fail "shrunk window: not 4 x 4 blocks (rescaled?)"
e2e_similar "$E2E_TMP/shown.png" "$E2E_TMP/shrunk.png" 800 600 90 ||
  fail "the picture moved when the window shrank"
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
