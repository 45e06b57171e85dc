#!/usr/bin/env bash
# A session of the Linux game played under Xvfb with TORVA_RECORD: the keys land in the file as a
# key script, tick by tick, and torva-play replays it to the same game: the screenshot the
# player took (F12) is the one the replay takes at the same tick, pixel for pixel but for the
# frame counter, and the replay's trace shows the walk and the turn played.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/ship_lib.bash"
[ -x "$E2E_LINUX" ] || fail "build/linux/torva is missing"
[ -f "$E2E_ASSETS/map.dat" ] || fail "build/game/assets is missing"
e2e_display
export SDL_AUDIODRIVER=dummy
live=$E2E_TMP/live
replay=$E2E_TMP/replay
mkdir -p "$live" "$replay"
cp -r "$E2E_ASSETS" "$live/assets"
cp -r "$E2E_ASSETS" "$replay/assets"

# ---- the live session -----------------------------------------------------------------------
(cd "$live" && TORVA_RECORD=demo.keys exec "$E2E_LINUX") >"$E2E_TMP/game.log" 2>&1 &
pid=$!
E2E_PIDS+=($pid)
w=$(e2e_window "$(e2e_title)")
e2e_focus "$w"
sleep 1
e2e_tap Tab                      # skip the opening cutscene
sleep 0.5
e2e_hold w 0.6                   # walk
e2e_hold Left 0.4                # turn
xdotool keydown shift; e2e_hold w 0.3; xdotool keyup shift   # run
sleep 0.3
e2e_tap F12
ship_wait_screenshot "$live"
e2e_focus "$w"
e2e_tap Escape
timeout 20 tail --pid="$pid" -f /dev/null || fail "the game did not end on Esc"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || fail "the game ended with exit code $rc: $(cat "$E2E_TMP/game.log")"
[ -f "$live/demo.keys" ] || fail "no recording written: $(cat "$E2E_TMP/game.log")"
grep -q "^torva: recorded [0-9]* ticks into demo.keys " "$E2E_TMP/game.log" ||
  fail "the game did not tell where the recording went: $(cat "$E2E_TMP/game.log")"
for key in Tab W Left "W Shift" F12; do
  grep -qE "^[0-9]+ ([A-Za-z0-9]+ )*$key( |\$)" "$live/demo.keys" || fail "the recording holds no '$key' span"
done
ticks=$(awk '!/^#/ && NF {n += $1} END {print n}' "$live/demo.keys")
note "recorded $ticks ticks: $(grep -vc "^#" "$live/demo.keys") spans"

# ---- the replay -----------------------------------------------------------------------------
cp "$live/demo.keys" "$replay/"
(cd "$replay" && "$E2E_PLAY" --trace trace.json demo.keys) >"$E2E_TMP/play.log" 2>&1 ||
  fail "torva-play could not replay the recording: $(cat "$E2E_TMP/play.log")"
[ "$(wc -l <"$replay/trace.json")" -eq "$ticks" ] || fail "the replay ran $(wc -l <"$replay/trace.json") ticks, not $ticks"
[ -f "$replay/screenshot.bmp" ] || fail "the replay took no screenshot at the recorded F12"
# The frame counter (the digits after "FPS: ", rows 24..31 from x 50) tells the live game's
# rate; every other pixel is the game's state.
python3 - "$live/screenshot.bmp" "$replay/screenshot.bmp" <<'PY' || fail "the replay's screenshot is not the player's"
import struct, sys
def pixels(path):
    d = open(path, "rb").read()
    off, w, h = struct.unpack_from("<I", d, 10)[0], *struct.unpack_from("<ii", d, 18)
    return w, h, d[off:]
wa, ha, a = pixels(sys.argv[1])
wb, hb, b = pixels(sys.argv[2])
if (wa, ha) != (wb, hb): sys.exit("sizes differ")
w, h = wa, abs(ha)
stride = len(a) // h
differ = []
for row in range(h):
    y = h - 1 - row if ha > 0 else row   # BMP rows bottom first
    for x in range(w):
        o = row * stride + x * (stride // w)
        if a[o:o + 3] != b[o:o + 3] and not (24 <= y < 32 and 50 <= x < 90):
            differ.append((x, y))
if differ: sys.exit("%d pixels differ, first at %s" % (len(differ), differ[0]))
PY
python3 - "$replay/trace.json" <<'PY' || fail "the replay's trace does not show the session played"
import json, sys
ticks = [json.loads(l) for l in open(sys.argv[1])]
first, last = ticks[0], ticks[-1]
if (first["posX"], first["posY"]) == (last["posX"], last["posY"]): sys.exit("the player did not move")
if first["angle"] == last["angle"]: sys.exit("the player did not turn")
PY
note "torva-play replays the recording: the same screenshot at the same tick, the walk and the turn in its trace"
echo "record_linux: 2 passed, 0 failed"
