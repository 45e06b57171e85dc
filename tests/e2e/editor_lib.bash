# What the editor's end-to-end tests share: pointing at map cells of the window W (from the map's
# corner MAPX, MAPY and its cell size CELL, read from --geometry-file geo.txt), clicking, and
# waiting for the title or the modal dialog the editor reports. Sourced after lib.sh.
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
    grep -qx "popup $1" geo.txt && return 0
    sleep 0.1
  done
  fail "the editor shows '$(sed -n 's/^popup //p' geo.txt)', not the dialog '$1'"
}
