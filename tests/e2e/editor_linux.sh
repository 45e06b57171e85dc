#!/usr/bin/env bash
# torva-edit as a user drives it: open a campaign level through the Open dialog, paint cells
# (clicks and a brush stroke), drag an entity, add two portals, undo the second, save. The saved
# file is exactly the original with those changes (built independently by torva-level from the
# original's source), the engine's loader accepts it, and the live 3D view shows, pixel for pixel,
# torva-level's render of the saved file at the start pose. Then Play starts the real game on it
# without touching the campaign's folder, and an unsaved edit makes closing ask.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/editor_lib.bash"
cd "$E2E_TMP"
mkdir -p campaign/textures home
cp "$E2E_ASSETS/level2.dat" campaign/
cp "$E2E_ASSETS/textures/texturepack.bin" campaign/textures/
LEVEL=$E2E_TMP/campaign/level2.dat

# The expected result, made from the original's source: cells (14,16), (2,14) and (26..28,15)
# become wall 3, entity 0 (the key) moves to the centre of cell (8,16), and one portal is added
# at (20,5) (a portal cell now) leading to map.dat at the level's start.
"$LEVEL_TOOL" decompile "$LEVEL" -o original.toml || fail "decompile"
python3 - original.toml expected.toml <<'PY' || fail "cannot make the expected source"
import re, sys
text = open(sys.argv[1]).read()
def paint(text, x, y, ch):
    def row(m):
        s = m.group(1)
        return '"%s"%s# %d' % (s[:x] + ch + s[x + 1:], m.group(2), y)
    return re.sub(r'"([^"]{32})"(,\s*)# %d\b' % y, row, text, count=1)
for x, y in [(14, 16), (2, 14), (26, 15), (27, 15), (28, 15)]:
    text = paint(text, x, y, "3")
text = paint(text, 20, 5, "P")   # a portal's trigger cell becomes a portal cell
head, sep, rest = text.partition("[[entity]]   # 0")
rest = re.sub(r"x = \d+\ny = \d+", "x = 544\ny = 1056", rest, count=1)
text = head + sep + rest + '\n[[portal]]\ncell = [20, 5]\nlevel = "map.dat"\ndest = [16, 28]\nangle = 384\nfade = false\n'
open(sys.argv[2], "w").write(text)
PY
"$LEVEL_TOOL" compile expected.toml -o expected.dat || fail "the expected level does not compile"

e2e_display
# The game that Play starts needs no sound here (no audio device: it would say so on stderr).
export SDL_AUDIODRIVER=dummy
editor_start "torva-edit - new level"
note "map at $MAPX,$MAPY ($CELL px a cell), 3D view at $VIEWX,$VIEWY x$ZOOM"

# Open the campaign level with Ctrl+O, typing its path.
xdotool mousemove --window "$W" 400 400
e2e_tap ctrl+o
popup_is "Open a level"
xdotool type --delay 20 "$LEVEL"
e2e_tap Return
popup_is -
title_is "torva-edit - level2.dat"

# Paint: wall 3 with the brush, two clicks and one stroke over three cells.
e2e_tap 3
click 14 16
click 2 14
move 26 15
xdotool mousedown 1
sleep 0.1
move 27 15
move 28 15
xdotool mouseup 1
sleep 0.2
title_is "torva-edit - level2.dat *"

# Drag entity 0 (the key, at the centre of cell (16, 14)) to cell (8, 16).
e2e_tap v
move 16 14
xdotool mousedown 1
sleep 0.1
for c in "14 14" "12 15" "10 16" "9 16" "8 16"; do move $c; done
xdotool mouseup 1
sleep 0.2

# Two portals, each leading where the dialog it opens is told; Ctrl+Z takes the second back.
e2e_tap p
click 20 5
popup_is "Portal destination"
xdotool type --delay 20 "map.dat"
e2e_tap Return
popup_is -
click 21 5
popup_is "Portal destination"
xdotool type --delay 20 "level9"
e2e_tap Return
popup_is -
e2e_tap ctrl+z
sleep 0.2

# Save with Ctrl+S: the loader accepts the level, so nothing is asked.
e2e_tap ctrl+s
title_is "torva-edit - level2.dat"

"$LEVEL_TOOL" validate "$LEVEL" >/dev/null || fail "the saved level does not validate"
"$LEVEL_TOOL" info "$LEVEL" >saved.info || fail "torva-level info of the saved level"
"$LEVEL_TOOL" info expected.dat >expected.info || fail "torva-level info of the expected level"
sed -i 1d saved.info expected.info   # the first line names the file
diff expected.info saved.info >info.diff || { cat info.diff >&2; fail "the saved level is not the original with exactly the edits made"; }
cmp -s expected.dat "$LEVEL" || fail "the saved bytes differ from the expected level"
note "saved: $(diff <("$LEVEL_TOOL" info "$E2E_ASSETS/level2.dat" | sed 1d) saved.info | grep -c '^[<>]') lines of info changed, as expected"

# The 3D view: each engine pixel is a ZOOM x ZOOM block, and read back at 320 x 240 the view is
# torva-level's render of the saved file at the start pose (with the pack beside it).
"$LEVEL_TOOL" render "$LEVEL" -o render.png || fail "torva-level render"
ok=0
for i in $(seq 20); do
  e2e_capture "$W" shot.png
  "$E2E_CONVERT" shot.png -crop "$((320 * ZOOM))x$((240 * ZOOM))+$VIEWX+$VIEWY" +repage view.png
  "$E2E_CONVERT" view.png -sample 320x240 -depth 8 rgb:view.rgb
  "$E2E_CONVERT" render.png -depth 8 rgb:render.rgb
  "$E2E_CONVERT" view.png -scale "$((320 * ZOOM))x$((240 * ZOOM))" -depth 8 rgb:big.rgb
  "$E2E_CONVERT" render.png -scale "$((320 * ZOOM))x$((240 * ZOOM))" -depth 8 rgb:renderbig.rgb
  if cmp -s view.rgb render.rgb && cmp -s big.rgb renderbig.rgb; then ok=1; break; fi
  sleep 0.25
done
[ $ok = 1 ] || fail "the 3D view differs from torva-level render of the saved file (see view.png)"
note "the 3D view equals torva-level render of the saved file"

sums() { (cd campaign && find . -type f | sort | xargs sha256sum); }
sums >campaign.sums

# Play (F5): the real game on a scratch copy in a scratch game folder; the campaign's folder is
# only linked to, never changed.
xdotool mousemove --window "$W" $(at 10 10)
e2e_tap F5
editor_game
SCRATCH=$(readlink "/proc/$GAME/cwd")
trap 'rm -rf "$SCRATCH"; e2e_cleanup' EXIT   # should the test fail before the editor removes it
e2e_window "$(e2e_title)" >/dev/null
cmp -s "$SCRATCH/assets/edit-play.dat" "$LEVEL" || fail "the game does not play the level in hand"
# A portal back to the level from a neighbour finds the level in hand too, not a link to the file.
[ -f "$SCRATCH/assets/level2.dat" ] && [ ! -L "$SCRATCH/assets/level2.dat" ] &&
  cmp -s "$SCRATCH/assets/level2.dat" "$LEVEL" || fail "the level's own name in the scratch folder is not the level in hand"
cmp -s "$SCRATCH/assets/textures/texturepack.bin" campaign/textures/texturepack.bin || fail "the game has not the pack in use"
kill "$GAME"
sums | cmp -s - campaign.sums || fail "Play changed the campaign's folder"
note "Play ran the game on the level in $SCRATCH"

# Play from here (F6) in this level, whose intro starts by itself: the game's level starts at the
# cell under the pointer, with the intro's autostart cleared (else the intro would end the player
# where its camera ends); the level in hand keeps its flag.
xdotool windowfocus --sync "$W" 2>/dev/null || true
move 9 16
e2e_tap F6
editor_game
HERE=$(readlink "/proc/$GAME/cwd")
trap 'rm -rf "$SCRATCH" "$HERE"; e2e_cleanup' EXIT
"$LEVEL_TOOL" info "$HERE/assets/edit-play.dat" >here.info || fail "torva-level info of Play from here's level"
grep -qx "start: cell (9, 16), heading 384" here.info || fail "Play from here does not start at the cell: $(grep start: here.info)"
grep -qx "flags: 0" here.info || fail "Play from here keeps the intro's autostart: $(grep flags: here.info)"
"$LEVEL_TOOL" info "$LEVEL" | grep -qx "flags: 1 (autostart cutscene)" || fail "the level in hand lost its autostart"
e2e_window "$(e2e_title)" >/dev/null
kill "$GAME"
note "Play from here: the game starts at cell (9, 16) without the intro"

# An edit not saved: closing asks; Esc keeps the editor; a plain D does nothing (it may be a
# letter meant for the next dialog), Alt+D discards and ends it. Nothing on disk changes. (The game's window took the keyboard focus; the user comes back to the editor.)
xdotool windowfocus --sync "$W" 2>/dev/null || true
xdotool mousemove --window "$W" 400 400
e2e_tap b
click 3 16
title_is "torva-edit - level2.dat *"
e2e_close "$W"
popup_is "Unsaved changes"
e2e_tap Escape
popup_is -
kill -0 "$PID" || fail "the editor ended although the close was cancelled"
e2e_close "$W"
popup_is "Unsaved changes"
e2e_tap d
sleep 0.3
popup_is "Unsaved changes"
e2e_tap alt+d
e2e_wait_exit "$PID" 10 || fail "torva-edit exited with $?"
sums | cmp -s - campaign.sums || fail "the unsaved edit reached the disk"
[ -e "$SCRATCH" ] && fail "the scratch game folder was left behind"
[ -e "$HERE" ] && fail "Play from here's scratch folder was left behind"
grep -q . editor.err && { cat editor.err >&2; fail "torva-edit wrote to standard error"; }

# The recent-file list keeps the opened level; a pipe in its place (or a link to a device) is an
# empty list, and the editor draws its first frame at once instead of waiting on the pipe.
recent=$E2E_TMP/home/.config/torva-edit/recent.txt
[ "$(head -1 "$recent")" = "torva-edit recent 1" ] && grep -qxF "$LEVEL" "$recent" ||
  fail "the recent-file list does not hold the level: $(cat "$recent")"
for odd in pipe device; do
  rm -f "$recent" geo2.txt
  if [ $odd = pipe ]; then mkfifo "$recent"; else ln -s /dev/zero "$recent"; fi
  HOME=$E2E_TMP/home "$EDITOR" --geometry-file geo2.txt >editor.out 2>editor.err &
  PID2=$!
  E2E_PIDS+=($PID2)
  W2=$(e2e_window "torva-edit - new level")
  for i in $(seq 100); do [ -s geo2.txt ] && break; sleep 0.1; done
  [ -s geo2.txt ] || fail "with a $odd as the recent-file list the editor draws no frame"
  e2e_close "$W2"
  e2e_wait_exit "$PID2" 10 || fail "torva-edit with a $odd as the recent-file list exited with $?"
done
note "the recent-file list: the level kept; a pipe or a device there changes nothing"
echo "editor_linux: ok"
