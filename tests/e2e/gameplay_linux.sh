#!/usr/bin/env bash
# Playing the Linux game under Xvfb: E, W, Ctrl, Space, the mouse, M, C, Tab, death and R act
# in the real window, each F12 screenshot exactly the frame torva-play predicts from the keys.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/gameplay.inc"
[ -x "$E2E_LINUX" ] || fail "build/linux/torva is missing"
[ -x "$E2E_PLAY" ] || fail "build/linux/torva-play is missing"
e2e_display
mkdir -p "$E2E_TMP/game/assets" && cd "$E2E_TMP/game"
gameplay_level assets/map.dat
export SDL_AUDIODRIVER=dummy
gameplay_run "$E2E_LINUX"
echo "gameplay_linux: $GAMEPLAY_PASSED passed, 0 failed"
