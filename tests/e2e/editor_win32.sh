#!/usr/bin/env bash
# torva-edit.exe under wine as a Windows user drives it: the editor and the game in a folder
# whose name holds a space and an umlaut, a campaign level's source in "C:\Spiele Übungen" under
# a Cyrillic name, given on the command line. Paint two cells, save the source, undo one, Save As
# .dat. torva-level.exe validates both files, their info is the original with exactly the edits
# made (built independently by torva-level from the original source), the window's title and
# the recent-file list in %APPDATA% spell the names, and the live 3D view, served by torva.exe
# through the named file mapping, is pixel for pixel torva-level's render of the saved file. Play
# starts torva.exe on the level in hand in a scratch folder, and an unsaved edit makes closing ask.
source "$(dirname "$0")/lib.sh"
BUILD=$E2E_ROOT/build/win32
LEVEL_TOOL=$E2E_ROOT/build/linux/torva-level
for f in torva-edit.exe torva.exe torva-level.exe; do [ -f "$BUILD/$f" ] || fail "build/win32/$f is missing"; done
[ -x "$LEVEL_TOOL" ] || fail "build/linux/torva-level is missing"
[ -f "$E2E_ASSETS/textures/texturepack.bin" ] || fail "the game assets are missing (scripts/make-assets)"
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$FONT" ] || fail "$FONT is missing (fonts-dejavu-core)"
cd "$E2E_TMP"

e2e_display
e2e_wine
C=$WINEPREFIX/drive_c
# The programs as the zip lays them out: the editor, the game beside it, the font in fonts\.
APP='C:\Programme\Torva Übung'
mkdir -p "$C/Programme/Torva Übung/fonts"
cp "$BUILD/torva-edit.exe" "$BUILD/torva.exe" "$BUILD/torva-level.exe" "$C/Programme/Torva Übung/"
cp "$FONT" "$C/Programme/Torva Übung/fonts/"
DIR=$C/Spiele\ Übungen
mkdir -p "$DIR/textures"
cp "$E2E_ROOT/assets-src/levels/level2.toml" "$DIR/новый.toml"
cp "$E2E_ASSETS/textures/texturepack.bin" "$DIR/textures/"
WDIR='C:\Spiele Übungen'

# The expected levels, from the original source: after the save, cells (14,16) and (5,14) are
# wall 3; after the undo and Save As, only (14,16).
python3 - "$DIR/новый.toml" <<'PY' || fail "cannot make the expected sources"
import re, sys
text = open(sys.argv[1]).read()
def paint(text, x, y, ch):
    def row(m):
        s = m.group(1)
        return '"%s"%s# %d' % (s[:x] + ch + s[x + 1:], m.group(2), y)
    return re.sub(r'"([^"]{32})"(,\s*)# %d\b' % y, row, text, count=1)
one = paint(text, 14, 16, "3")
open("expected1.toml", "w").write(one)
open("expected2.toml", "w").write(paint(one, 5, 14, "3"))
PY
for n in 1 2; do
  "$LEVEL_TOOL" compile expected$n.toml -o expected$n.dat || fail "expected$n.toml does not compile"
  "$LEVEL_TOOL" info expected$n.dat | sed 1d >expected$n.info
done

wine "$C/Programme/Torva Übung/torva-edit.exe" --geometry-file 'C:\geo.txt' "$WDIR\\новый.toml" >editor.out 2>editor.err &
PID=$!
E2E_PIDS+=($PID)
W=$(e2e_window "torva-edit - новый.toml")
xdotool windowfocus --sync "$W" 2>/dev/null || true
GEO=$C/geo.txt
for i in $(seq 100); do [ -s "$GEO" ] && break; sleep 0.1; done
read -r _ MAPX MAPY CELL < <(grep '^map ' "$GEO")
read -r _ VIEWX VIEWY ZOOM < <(grep '^view ' "$GEO")
note "map at $MAPX,$MAPY ($CELL px a cell), 3D view at $VIEWX,$VIEWY x$ZOOM"

at() { echo $((MAPX + $1 * CELL + CELL / 2)) $((MAPY + $2 * CELL + CELL / 2)); }   # cell centre
move() { xdotool mousemove --window "$W" $(at "$1" "$2"); sleep 0.1; }
click() { move "$1" "$2"; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.15; }
title_is() {   # waits up to 10 s for the window title
  local i
  for i in $(seq 100); do
    [ "$(xdotool getwindowname "$W" 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the title is '$(xdotool getwindowname "$W")', not '$1'"
}
popup_is() {   # waits up to 10 s for the modal dialog the editor reports ("-" = none)
  local i
  for i in $(seq 100); do
    grep -qx "popup $1" "$GEO" && return 0
    sleep 0.1
  done
  fail "the editor shows '$(sed -n 's/^popup //p' "$GEO")', not the dialog '$1'"
}
same_info() {   # same_info WINDOWS_PATH EXPECTED.info WHAT
  (cd "$C" && timeout 60 wine "$C/Programme/Torva Übung/torva-level.exe" validate "$1" >/dev/null 2>val.err) ||
    fail "torva-level.exe validate $1: $(cat "$C/val.err")"
  (cd "$C" && timeout 60 wine "$C/Programme/Torva Übung/torva-level.exe" info "$1") | tr -d '\r' | sed 1d >got.info ||
    fail "torva-level.exe info $1"
  diff "$2" got.info >info.diff || { cat info.diff >&2; fail "$3 is not the original with exactly the edits made"; }
}

# Paint: wall 3 with the brush at two cells; save the source.
xdotool mousemove --window "$W" 400 400
e2e_tap 3
click 14 16
click 5 14
title_is "torva-edit - новый.toml *"
e2e_tap ctrl+s
title_is "torva-edit - новый.toml"
same_info "$WDIR\\новый.toml" expected2.info "the saved source"
note "the source saved under its Cyrillic name has both edits"

# Undo the second cell, then Save As a level file: the path field holds the source's path, whose
# extension becomes .dat (xdotool cannot type letters beyond ASCII into wine).
e2e_tap ctrl+z
title_is "torva-edit - новый.toml *"
e2e_tap ctrl+shift+s
popup_is "Save the level as"
xdotool key --delay 60 End BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 40 dat
e2e_tap Return
popup_is -
title_is "torva-edit - новый.dat"
same_info "$WDIR\\новый.dat" expected1.info "the level file saved as"
cmp -s expected1.dat "$DIR/новый.dat" || fail "the saved bytes differ from the expected level"
note "Save As wrote новый.dat with the first edit only"

# The recent files (%APPDATA%\torva-edit\recent.txt) spell both paths, newest first.
RECENT=$(find "$C/users" -path '*/AppData/Roaming/torva-edit/recent.txt' | head -1)
[ -n "$RECENT" ] || fail "no recent-file list in %APPDATA%\\torva-edit"
printf '%s\n' "$WDIR\\новый.dat" "$WDIR\\новый.toml" >recent.want
head -2 "$RECENT" | tr -d '\r' | cmp -s - recent.want || { cat "$RECENT" >&2; fail "the recent files do not spell the paths"; }

# The 3D view: each engine pixel is a ZOOM x ZOOM block, and read back at 320 x 240 the view is
# torva-level's render of the saved file at the start pose (with the pack beside it).
"$LEVEL_TOOL" render "$DIR/новый.dat" -o render.png || fail "torva-level render"
"$E2E_CONVERT" render.png -depth 8 rgb:render.rgb
"$E2E_CONVERT" render.png -scale "$((320 * ZOOM))x$((240 * ZOOM))" -depth 8 rgb:renderbig.rgb
ok=0
for i in $(seq 20); do
  e2e_capture "$W" shot.png
  "$E2E_CONVERT" shot.png -crop "$((320 * ZOOM))x$((240 * ZOOM))+$VIEWX+$VIEWY" +repage view.png
  "$E2E_CONVERT" view.png -sample 320x240 -depth 8 rgb:view.rgb
  "$E2E_CONVERT" view.png -depth 8 rgb:big.rgb
  if cmp -s view.rgb render.rgb && cmp -s big.rgb renderbig.rgb; then ok=1; break; fi
  sleep 0.25
done
[ $ok = 1 ] || fail "the 3D view differs from torva-level render of the saved file (see view.png)"
note "the 3D view equals torva-level render of the saved file"

sums() { (cd "$DIR" && find . -type f | sort | xargs -d '\n' sha256sum); }
sums >folder.sums

# Play (F5): torva.exe on the level in hand, in a scratch folder of the editor's own in %TEMP%.
xdotool mousemove --window "$W" $(at 10 10)
e2e_tap F5
GAME=""
for i in $(seq 100); do
  GAME=$(e2e_wine_pids 'torva\.exe.*edit-play\.dat' | head -1)
  [ -n "$GAME" ] && break
  sleep 0.1
done
[ -n "$GAME" ] || fail "Play started no game"
E2E_PIDS+=($GAME)
e2e_window "$(e2e_title)" >/dev/null
SCRATCH=$(find "$C/users" -maxdepth 5 -type d -name 'torva-edit-play.*' | head -1)
[ -n "$SCRATCH" ] || fail "no scratch folder in %TEMP%"
cmp -s "$SCRATCH/assets/edit-play.dat" "$DIR/новый.dat" || fail "the game does not play the level in hand"
cmp -s "$SCRATCH/assets/textures/texturepack.bin" "$DIR/textures/texturepack.bin" || fail "the game has not the pack in use"
kill "$GAME"
sums | cmp -s - folder.sums || fail "Play changed the level's folder"
note "Play ran torva.exe on the level in $(basename "$SCRATCH")"

# An edit not saved: closing asks; Esc keeps the editor; D discards and ends it.
xdotool windowfocus --sync "$W" 2>/dev/null || true
xdotool mousemove --window "$W" 400 400
e2e_tap b
click 3 16
title_is "torva-edit - новый.dat *"
e2e_close "$W"
popup_is "Unsaved changes"
e2e_tap Escape
popup_is -
kill -0 "$PID" || fail "the editor ended although the close was cancelled"
e2e_close "$W"
popup_is "Unsaved changes"
e2e_tap alt+d
e2e_wait_exit "$PID" 20 || fail "torva-edit.exe exited with $?"
sums | cmp -s - folder.sums || fail "the unsaved edit reached the disk"
[ -e "$SCRATCH" ] && fail "the scratch game folder was left behind"

# The Windows session ends (log off, shut down) with unsaved changes: the editor copies them to
# %LOCALAPPDATA%\torva-edit and ends; the next start offers the copy.
wine "$C/Programme/Torva Übung/torva-edit.exe" --geometry-file 'C:\geo.txt' "$WDIR\\новый.dat" >>editor.out 2>>editor.err &
PID=$!
E2E_PIDS+=($PID)
W=$(e2e_window "torva-edit - новый.dat")
xdotool windowfocus --sync "$W" 2>/dev/null || true
xdotool mousemove --window "$W" 400 400
e2e_tap b
click 4 16
title_is "torva-edit - новый.dat *"
timeout 30 wine wineboot --end-session >/dev/null 2>&1
code=0
e2e_wait_exit "$PID" 20 || code=$?
[ "$code" = 143 ] || fail "at the session's end torva-edit.exe exited with $code, not 143"
STATE=$(find "$C/users" -path '*/AppData/Local/torva-edit' -type d | head -1)
COPY=$(ls "$STATE"/*.dat 2>/dev/null | head -1)
[ -n "$COPY" ] || fail "the session's end left no recovery copy in %LOCALAPPDATA%\\torva-edit"
sums | cmp -s - folder.sums || fail "the session's end wrote the unsaved edit over the level"
wine "$C/Programme/Torva Übung/torva-edit.exe" --geometry-file 'C:\geo.txt' >>editor.out 2>>editor.err &
PID=$!
E2E_PIDS+=($PID)
W=$(e2e_window "torva-edit - new level")
xdotool windowfocus --sync "$W" 2>/dev/null || true
xdotool mousemove --window "$W" 400 400
popup_is "Recover unsaved work"
e2e_tap alt+r
popup_is -
title_is "torva-edit - новый.dat *"
e2e_tap ctrl+q
popup_is "Unsaved changes"
e2e_tap alt+d
e2e_wait_exit "$PID" 20 || fail "torva-edit.exe exited with $?"
note "the session's end left a recovery copy, offered at the next start"
echo "editor_win32: ok"
