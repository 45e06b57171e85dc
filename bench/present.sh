#!/usr/bin/env bash
# The ways SDL can show the frame four times enlarged, on an Xvfb display: the game's window
# surface against every renderer SDL offers there, CPU and wall time per frame of a player
# turning, and whether each shows exactly the enlarged frame (present-timing).
source "$(dirname "$0")/../tests/e2e/lib.sh"
exe=$E2E_ROOT/build/linux/present-timing
[ -x "$exe" ] || fail "build/linux/present-timing is missing (make build-linux)"
e2e_display
"$exe" "${PRESENT_FRAMES:-300}"
