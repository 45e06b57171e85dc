#!/usr/bin/env bash
# F12 in torva.exe under wine + Xvfb: screenshot.bmp is the shown frame as ImageMagick reads it,
# written once per press; a directory in its place changes nothing.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screenshot_lib.bash"
[ -f "$E2E_WIN32" ] || fail "build/win32/torva.exe is missing"
e2e_display
e2e_wine
screenshot_run win32 wine "$E2E_WIN32"
shot_count_run win32 wine "$E2E_WIN32"
shot_blocked_run win32 wine "$E2E_WIN32"
echo "screenshot_win32: 3 passed, 0 failed"
