#!/usr/bin/env bash
# torva-edit's file browser as a user drives it, judged by the files it leaves: Open into a folder
# and a level by typed names, Save As under a new name typed over the old one (never joined to
# it), the question before replacing a file (Esc keeps the file, Alt+R replaces it), a folder
# that does not exist and a pipe refused without harm, the unsaved-changes question that a
# letter typed for the next dialog does not answer, number fields that store a whole number as
# one step and a refused one not at all, a level file dropped on the window, and
# menus that Esc closes and Ctrl+Q quits from. Also: the editor without a display, and a bad
# --engine, say exactly what is wrong.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/editor_lib.bash"
cd "$E2E_TMP"
mkdir -p campaign/textures home state
cp "$E2E_ASSETS/level2.dat" campaign/
cp "$E2E_ASSETS/textures/texturepack.bin" campaign/textures/
mkfifo campaign/fifo.dat
ORIGINAL=$(sha256sum <campaign/level2.dat)

# Without a display: said, exit 1, as the game does.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME=$E2E_TMP/home timeout 20 "$EDITOR" 2>&1 >/dev/null); code=$?
[ $code = 1 ] || fail "without a display torva-edit exited $code, not 1"
case $out in "torva-edit: cannot open the window: no display can be opened"*) ;; *) fail "without a display: '$out'" ;; esac
note "without a display: $out"

# The expected level: the original with cell (14, 16) made wall 3.
painted_level campaign/level2.dat expected.dat

e2e_display
editor_start "torva-edit - new level" --engine "$E2E_TMP/no-such-torva"
grep -qx "torva-edit: --engine $E2E_TMP/no-such-torva: does not exist; the 3D view stays empty and Play cannot start" editor.err ||
  fail "a bad --engine is not named with its reason: $(cat editor.err)"

# Open: a typed folder is entered, then a name in it is opened.
e2e_tap ctrl+o
popup_is "Open a level"
type_enter "$E2E_TMP/campaign"
sleep 0.3
popup_is "Open a level"
type_enter "level2.dat"
popup_is -
title_is "torva-edit - level2.dat"

# Number fields (Properties, under the 3D view): a refused value changes nothing, and a number
# typed is one step however many keys it took.
field() { xdotool mousemove --window "$W" $((VIEWX + 40)) $((VIEWY + 240 * ZOOM + $1)); sleep 0.1
          xdotool mousedown 1; sleep 0.1; xdotool mouseup 1; sleep 0.2; }
START_X=124 HEADING=172   # the rows of start x and start heading below the view
field $HEADING
type_enter "200"
title_is "torva-edit - level2.dat *"
xdotool mousemove --window "$W" 400 400
e2e_tap ctrl+z
title_is "torva-edit - level2.dat"
field $START_X
type_enter "40"
sleep 0.3
title_is "torva-edit - level2.dat"
xdotool mousemove --window "$W" 400 400
e2e_tap ctrl+s
[ "$(sha256sum <campaign/level2.dat)" = "$ORIGINAL" ] || fail "a refused value or an undone one reached the file"

# A pipe named like a level is refused, and the browser stays open.
e2e_tap ctrl+o
popup_is "Open a level"
type_enter "fifo.dat"
sleep 0.3
popup_is "Open a level"
e2e_tap Escape
popup_is -
title_is "torva-edit - level2.dat"

# An edit, then Save As: the box holds "level2.dat"; the name typed replaces it.
e2e_tap 3
click 14 16
title_is "torva-edit - level2.dat *"
e2e_tap ctrl+shift+s
popup_is "Save the level as"
type_enter "keep2.toml"
popup_is -
title_is "torva-edit - keep2.toml"
[ -f campaign/keep2.toml ] || fail "Save As did not write campaign/keep2.toml ($(ls campaign | tr '\n' ' '))"
ls campaign | grep -q 'datkeep' && fail "the typed name was joined to the old one"
"$LEVEL_TOOL" compile campaign/keep2.toml -o keep2.dat 2>/dev/null || fail "the saved source does not compile"
cmp -s keep2.dat expected.dat || fail "the saved source is not the original with the edit"

# A folder that does not exist: said, nothing written.
e2e_tap ctrl+shift+s
popup_is "Save the level as"
type_enter "nowhere/x.dat"
sleep 0.3
popup_is "Save the level as"
[ -e campaign/nowhere ] && fail "a folder was made"

# Over an existing file: asked first; Esc keeps the file, Alt+R replaces it.
e2e_tap ctrl+a
type_enter "level2.dat"
popup_is "Replace the file?"
e2e_tap Escape
popup_is "Save the level as"
[ "$(sha256sum <campaign/level2.dat)" = "$ORIGINAL" ] || fail "the file was replaced after Esc"
e2e_tap Return
popup_is "Replace the file?"
e2e_tap r
sleep 0.3
popup_is "Replace the file?"
e2e_tap alt+r
popup_is -
title_is "torva-edit - level2.dat"
cmp -s campaign/level2.dat expected.dat || fail "the replaced level2.dat is not the level in hand"

# Unsaved changes and Ctrl+O: the letters of a name typed at once ("fifo.dat": its d is
# Discard's letter) do not answer; Alt+D does, and the browser opens.
click 15 16
title_is "torva-edit - level2.dat *"
e2e_tap ctrl+o
popup_is "Unsaved changes"
xdotool type --delay 30 "fifo.dat"
sleep 0.3
popup_is "Unsaved changes"
e2e_tap alt+d
popup_is "Open a level"
e2e_tap Escape
popup_is -
cmp -s campaign/level2.dat expected.dat || fail "the unsaved edit reached the disk"

# A level file dropped on the window is opened as Open would, asking first about the unsaved edit.
editor_drop campaign/keep2.toml
popup_is "Unsaved changes"
e2e_tap Escape
popup_is -
title_is "torva-edit - level2.dat *"
editor_drop campaign/keep2.toml
popup_is "Unsaved changes"
e2e_tap alt+d
popup_is -
title_is "torva-edit - keep2.toml"
click 16 16
title_is "torva-edit - keep2.toml *"

# Esc closes an open menu, and Ctrl+Q quits from one (asking about the unsaved edit first).
menu() { xdotool mousemove --window "$W" 20 10; sleep 0.1; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; }
menu
popup_is menu
e2e_tap Escape
popup_is -
menu
popup_is menu
e2e_tap ctrl+q
popup_is "Unsaved changes"
e2e_tap alt+d
e2e_wait_exit "$PID" 10 || fail "torva-edit exited with $?"
cmp -s campaign/level2.dat expected.dat || fail "quitting changed the file"
"$LEVEL_TOOL" compile campaign/keep2.toml -o keep2-after.dat 2>/dev/null && cmp -s keep2-after.dat expected.dat ||
  fail "quitting changed keep2.toml"
grep -v -- '--engine' editor.err | grep -q . && { cat editor.err >&2; fail "torva-edit wrote to standard error"; }
echo "editor_files_linux: ok"
