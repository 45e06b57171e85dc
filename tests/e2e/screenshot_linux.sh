#!/usr/bin/env bash
# F12 in the Linux game under Xvfb: screenshot.bmp is the shown frame as ImageMagick reads it,
# written once per press; a directory in its place changes nothing.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screenshot_lib.bash"
[ -x "$E2E_LINUX" ] || fail "build/linux/torva is missing"
e2e_display
export SDL_AUDIODRIVER=dummy
screenshot_run linux "$E2E_LINUX"
shot_count_run linux "$E2E_LINUX"
shot_blocked_run linux "$E2E_LINUX"
echo "screenshot_linux: 3 passed, 0 failed"
