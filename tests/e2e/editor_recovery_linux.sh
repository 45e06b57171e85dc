#!/usr/bin/env bash
# torva-edit never loses work, judged by the files it leaves: SIGTERM copies the unsaved level to
# the state folder and removes the editor's preview block; the next start offers the copy, which
# recovered and saved is exactly the level that was being edited. SIGHUP does the same for a new
# level, and "Later" keeps the copy for another start. Preview blocks left by editors that are
# gone are removed at start; a block of a process that runs is left alone.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/editor_lib.bash"
cd "$E2E_TMP"
mkdir -p campaign/textures home state
cp "$E2E_ASSETS/level2.dat" campaign/
cp "$E2E_ASSETS/textures/texturepack.bin" campaign/textures/
ORIGINAL=$(sha256sum <campaign/level2.dat)
STATE=$E2E_TMP/state/torva-edit

# The expected level: the original with cell (14, 16) made wall 3.
painted_level campaign/level2.dat expected.dat

# Preview blocks named as torva-edit names them: one of a process that has ended, one of this
# shell (which runs).
DEAD=$(sh -c 'echo $$')
STALE=/dev/shm/torva-edit-$DEAD-77
LIVE=/dev/shm/torva-edit-$$-78
: >"$STALE"
: >"$LIVE"
trap 'rm -f "$STALE" "$LIVE"; e2e_cleanup' EXIT

e2e_display
export SDL_AUDIODRIVER=dummy
ended_by() {   # ended_by PID SIGNAL-NUMBER: waits for the editor, which must end by the signal
  local code=0
  wait "$1" || code=$?
  [ $code = $((128 + $2)) ] || fail "the editor ended with $code, not by signal $2"
}

# 1. SIGTERM with an unsaved edit of a level file.
editor_start "torva-edit - level2.dat" "$E2E_TMP/campaign/level2.dat"
[ -e "$STALE" ] && fail "the preview block of an editor that is gone was left at start"
[ -e "$LIVE" ] || fail "the block of a process that runs was removed"
BLOCK=""
for i in $(seq 50); do BLOCK=$(ls /dev/shm | grep "^torva-edit-$PID-" | head -1); [ -n "$BLOCK" ] && break; sleep 0.1; done
[ -n "$BLOCK" ] || fail "the editor made no preview block"
ENGINE=$(pgrep -P "$PID" -x torva | head -1)
e2e_tap 3
click 14 16
title_is "torva-edit - level2.dat *"
kill -TERM "$PID"
ended_by "$PID" 15
[ -e "/dev/shm/$BLOCK" ] && fail "SIGTERM left the preview block /dev/shm/$BLOCK"
[ -n "$ENGINE" ] && kill -0 "$ENGINE" 2>/dev/null && fail "SIGTERM left the engine running"
[ "$(sha256sum <campaign/level2.dat)" = "$ORIGINAL" ] || fail "SIGTERM wrote the level file itself"
COPY=$(ls "$STATE"/edit-"$PID"-*.dat 2>/dev/null | head -1)
[ -n "$COPY" ] || fail "SIGTERM left no recovery copy in $STATE ($(ls "$STATE" 2>&1 | tr '\n' ' '))"
cmp -s "$COPY" expected.dat || fail "the recovery copy is not the level being edited"
grep -qx "original=$E2E_TMP/campaign/level2.dat" "${COPY%.dat}.info" || fail "the copy does not name its level"
note "SIGTERM: the copy $(basename "$COPY"), no block left"

# 2. The next start offers it; recovered, it is the edited level under its own name, unsaved;
# saved, it is exactly the level that was being edited, and no copy is left.
editor_start "torva-edit - new level"
popup_is "Recover unsaved work"
e2e_tap alt+r
popup_is -
title_is "torva-edit - level2.dat *"
e2e_tap ctrl+s
title_is "torva-edit - level2.dat"
cmp -s campaign/level2.dat expected.dat || fail "the recovered level, saved, is not the level that was being edited"
for i in $(seq 30); do [ -z "$(ls "$STATE")" ] && break; sleep 0.1; done
[ -z "$(ls "$STATE")" ] || fail "copies are left after the recovered level was saved: $(ls "$STATE" | tr '\n' ' ')"
e2e_tap ctrl+q
e2e_wait_exit "$PID" 10 || fail "torva-edit exited with $?"
note "recovered and saved: campaign/level2.dat is the edited level"

# 3. SIGHUP with a new level: a source copy; "Later" keeps it for the next start.
editor_start "torva-edit - new level"
e2e_tap 2
click 5 5
title_is "torva-edit - new level *"
kill -HUP "$PID"
ended_by "$PID" 1
COPY=$(ls "$STATE"/edit-"$PID"-*.toml 2>/dev/null | head -1)
[ -n "$COPY" ] || fail "SIGHUP left no recovery copy of the new level"
grep -qx "original=" "${COPY%.toml}.info" || fail "the new level's copy names a file"
"$LEVEL_TOOL" compile "$COPY" -o hup.dat 2>/dev/null || fail "the new level's copy does not compile"
editor_start "torva-edit - new level"
popup_is "Recover unsaved work"
e2e_tap Escape
popup_is -
e2e_tap ctrl+q
e2e_wait_exit "$PID" 10 || fail "torva-edit exited with $?"
[ -f "$COPY" ] || fail "Later did not keep the copy"
editor_start "torva-edit - new level"
popup_is "Recover unsaved work"
e2e_tap alt+r
title_is "torva-edit - new level *"
e2e_tap ctrl+q
popup_is "Unsaved changes"
e2e_tap alt+d
e2e_wait_exit "$PID" 10 || fail "torva-edit exited with $?"
[ -z "$(ls "$STATE")" ] || fail "discarding the recovered level left copies: $(ls "$STATE" | tr '\n' ' ')"
grep -q . editor.err && { cat editor.err >&2; fail "torva-edit wrote to standard error"; }
echo "editor_recovery_linux: ok"
