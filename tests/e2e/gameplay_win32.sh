#!/usr/bin/env bash
# Playing torva.exe under wine + Xvfb: the same keys and checks as gameplay_linux.sh, each F12
# screenshot exactly the frame the Linux torva-play predicts (the builds draw identical frames).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/gameplay.inc"
[ -f "$E2E_WIN32" ] || fail "build/win32/torva.exe is missing"
[ -x "$E2E_PLAY" ] || fail "build/linux/torva-play is missing"
e2e_display
e2e_wine
mkdir -p "$E2E_TMP/game/assets" && cd "$E2E_TMP/game"
gameplay_level assets/map.dat
gameplay_run wine "$E2E_WIN32"
echo "gameplay_win32: $GAMEPLAY_PASSED passed, 0 failed"
