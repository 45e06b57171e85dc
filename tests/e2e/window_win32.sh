#!/usr/bin/env bash
# torva.exe under wine + Xvfb: a window titled as the game with a 1280 x 960 client area; Esc
# and closing the window end it with exit code 0.
source "$(dirname "$0")/lib.sh"
[ -f "$E2E_WIN32" ] || fail "build/win32/torva.exe is missing"
e2e_display
e2e_wine
title=$(e2e_title)
cd "$E2E_TMP"
mkdir -p game/assets && cd game

wine "$E2E_WIN32" & pid=$!
E2E_PIDS+=($pid)
w=$(e2e_window "$title")
size=$(e2e_size "$w")
[ "$size" = 1280x960 ] || fail "client area is $size, not 1280x960"
e2e_focus "$w"
e2e_shows_game "$w" "$E2E_TMP/shown.png" || fail "the window does not show the game's frame as 4 x 4 blocks"
e2e_tap Escape
code=0; e2e_wait_exit $pid 15 || code=$?
[ $code = 0 ] || fail "exit code $code after Esc"
note "Esc: exit 0; $size"

# Without a window manager wine's DestroyWindow waits about 2 s; the exit code is still 0.
wine "$E2E_WIN32" & pid=$!
E2E_PIDS+=($pid)
w=$(e2e_window "$title")
sleep 0.3
e2e_close "$w"
code=0; e2e_wait_exit $pid 15 || code=$?
[ $code = 0 ] || fail "exit code $code after closing the window"
note "close: exit 0"
echo "window_win32: 2 passed, 0 failed"
