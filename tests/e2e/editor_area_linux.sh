#!/usr/bin/env bash
# torva-edit's area tools as a user drives them, judged by the saved files: select a room with
# its door, portal and enemy, copy it, paste it turned a quarter, recolour its walls with one
# fill (undone and redone), draw a second room's walls in one drag, pick a wall's value with the
# eyedropper and paint a quick brush stroke with it, go back one step in the History, select the
# first room and delete it, save.
# Then the clipboard carries over into a second level opened next, pasted mirrored. Each saved
# level is compared with what a model of those operations written here (not the editor's) says.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/editor_lib.bash"
cd "$E2E_TMP"
mkdir -p home

# Level A: a room at (3..9, 3..7) with walls 2, a door at (5, 3), a portal at (5, 5) and an enemy
# at the centre of (7, 5). Level B: empty floor inside the edge walls. The expected levels after
# the operations: cells, entities (x, y, sprite) and portal cells.
python3 - <<'PY' || fail "cannot write the levels' sources and the expected levels"
import json
def source(rows):
    return ('version = 4\nstart = { x = 1, y = 1, angle = 0 }\nceiling = 0x383838\nfloor = 0x222222\n\n'
            "grid = [\n" + "".join('  "%s",\n' % "".join(r) for r in rows) + "]\n")
edge = ["1" * 32] + ["1" + "." * 30 + "1" for _ in range(30)] + ["1" * 32]
A = [list(r) for r in edge]
for x in range(3, 10):
    A[3][x] = A[7][x] = "2"
for y in range(3, 8):
    A[y][3] = A[y][9] = "2"
A[3][5] = "D"
A[5][5] = "P"
open("A.toml", "w").write(source(A) +
    '\n[[portal]]\ncell = [5, 5]\nlevel = "next.dat"\ndest = [2, 2]\nangle = 0\nfade = false\n'
    '\n[[entity]]\ncell = [7, 5]\nsprite = 13\n')
open("B.toml", "w").write(source(edge))
ents = [(7 * 64 + 32, 5 * 64 + 32, 13)]
portals = [(5, 5)]
# Copy (3..9, 3..7): a clip 7 x 5 with the entity and the portal.
cw, ch = 7, 5
clip = [[A[3 + y][3 + x] for x in range(cw)] for y in range(ch)]
cents = [(x - 3 * 64, y - 3 * 64, s) for (x, y, s) in ents]
cports = [(px - 3, py - 3) for (px, py) in portals]
def turn(clip, cw, ch, cents, cports):   # a quarter clockwise: (x, y) -> (ch - 1 - y, x)
    out = [[None] * ch for _ in range(cw)]
    for y in range(ch):
        for x in range(cw):
            out[x][ch - 1 - y] = clip[y][x]
    ents = [(ch * 64 - y if y % 64 else (ch - 1 - y // 64) * 64, x, s) for (x, y, s) in cents]
    return out, ch, cw, ents, [(ch - 1 - py, px) for (px, py) in cports]
def mirror(clip, cw, ch, cents, cports):
    out = [list(reversed(r)) for r in clip]
    ents = [(cw * 64 - x if x % 64 else (cw - 1 - x // 64) * 64, y, s) for (x, y, s) in cents]
    return out, cw, ch, ents, [(cw - 1 - px, py) for (px, py) in cports]
def paste(G, E, P, clip, cw, ch, cents, cports, pointer):
    ox = min(max(pointer[0] - cw // 2, 0), 32 - cw)
    oy = min(max(pointer[1] - ch // 2, 0), 32 - ch)
    cover = {(ox + x, oy + y) for y in range(ch) for x in range(cw)}
    E[:] = [e for e in E if (e[0] // 64, e[1] // 64) not in cover]
    P[:] = [p for p in P if p not in cover]
    for y in range(ch):
        for x in range(cw):
            G[oy + y][ox + x] = clip[y][x]
    E += [(ox * 64 + x, oy * 64 + y, s) for (x, y, s) in cents]
    P += [(ox + px, oy + py) for (px, py) in cports]
    return ox, oy
t = turn(clip, cw, ch, cents, cports)
ox, oy = paste(A, ents, portals, *t, (20, 12))
# Fill the pasted room's walls (2, connected round the door) with 3.
start = (ox, oy + 1)
seen, todo = {start}, [start]
while todo:
    x, y = todo.pop()
    for n in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
        if 0 <= n[0] < 32 and 0 <= n[1] < 32 and n not in seen and A[n[1]][n[0]] == "2":
            seen.add(n)
            todo.append(n)
for x, y in seen:
    A[y][x] = "3"
# Room walls of 7 from (22, 20) to (28, 26).
for x in range(22, 29):
    A[20][x] = A[26][x] = "7"
for y in range(20, 27):
    A[y][22] = A[y][28] = "7"
# The eyedropper takes 3 from the pasted wall; a quick stroke along row 29 from 2 to 29.
for x in range(2, 30):
    A[29][x] = "3"
# Delete the first room: its cells become floor, its entity and portal go.
cover = {(x, y) for y in range(3, 8) for x in range(3, 10)}
for x, y in cover:
    A[y][x] = "."
ents = [e for e in ents if (e[0] // 64, e[1] // 64) not in cover]
portals = [p for p in portals if p not in cover]
B = [list(r) for r in edge]
bents, bports = [], []
paste(B, bents, bports, *mirror(clip, cw, ch, cents, cports), (10, 10))
json.dump({"A": {"grid": ["".join(r) for r in A], "entities": ents, "portals": portals, "paste": [ox, oy]},
           "B": {"grid": ["".join(r) for r in B], "entities": bents, "portals": bports}},
          open("expected.json", "w"))
PY
"$LEVEL_TOOL" compile A.toml -o A.dat || fail "level A does not compile"
"$LEVEL_TOOL" compile B.toml -o B.dat || fail "level B does not compile"
read -r PX PY < <(python3 -c 'import json; print(*json.load(open("expected.json"))["A"]["paste"])')

judge() {   # judge FILE KEY: the saved level is the expected one and the loader accepts it
  "$LEVEL_TOOL" validate "$1" >/dev/null 2>"$1.validate" || fail "$1 does not validate (see $1.validate)"
  "$LEVEL_TOOL" info "$1" >"$1.info" || fail "torva-level info $1"
  python3 - "$1.info" "$2" <<'PY' || fail "$1 is not the expected level (see $1.info)"
import json, re, sys
info = open(sys.argv[1]).read().splitlines()
want = json.load(open("expected.json"))[sys.argv[2]]
grid = [l.split()[1] for l in info if re.match(r"^\s+\d+\s+[.0-9A-Z]{32}$", l)]
ents = [(int(m[1]), int(m[2]), int(m[3])) for m in
        (re.match(r"^\s+\d+: \((\d+), (\d+)\) cell \(\d+, \d+\), sprite (\d+)", l) for l in info) if m]
ports = [(int(m[1]), int(m[2])) for m in (re.match(r"^\s+\d+: cell \((\d+), (\d+)\) ->", l) for l in info) if m]
ok = True
for y, (g, w) in enumerate(zip(grid, want["grid"])):
    if g != w:
        print("row %2d: saved    %s\n        expected %s" % (y, g, w), file=sys.stderr)
        ok = False
if len(grid) != 32:
    print("the info lists %d grid rows" % len(grid), file=sys.stderr); ok = False
if sorted(ents) != sorted(tuple(e) for e in want["entities"]):
    print("entities: saved %s, expected %s" % (ents, want["entities"]), file=sys.stderr); ok = False
if sorted(ports) != sorted(tuple(p) for p in want["portals"]):
    print("portal cells: saved %s, expected %s" % (ports, want["portals"]), file=sys.stderr); ok = False
sys.exit(0 if ok else 1)
PY
}

e2e_display
editor_start "torva-edit - A.dat" "$E2E_TMP/A.dat"
note "map at $MAPX,$MAPY ($CELL px a cell)"

drag() {   # drag X0 Y0 X1 Y1: press on one cell, pass a cell between, release on the other
  move "$1" "$2"; xdotool mousedown 1; sleep 0.1
  move $((($1 + $3) / 2)) $((($2 + $4) / 2)); move "$3" "$4"
  xdotool mouseup 1; sleep 0.2
}

# Select the room with the Select tool and copy it; paste it turned a quarter, centred on (20, 12).
e2e_tap v
drag 3 3 9 7
e2e_tap ctrl+c
e2e_tap ctrl+v
move 20 12
e2e_tap r
click 20 12
e2e_tap Escape
title_is "torva-edit - A.dat *"

# Fill the pasted room's walls with 3 (F, then 3); undo takes the whole fill back, redo gives it.
e2e_tap f
e2e_tap 3
click "$PX" $((PY + 1))
e2e_tap ctrl+z
e2e_tap ctrl+shift+z

# A room's walls in one drag (W, value 7).
e2e_tap w
e2e_tap 7
drag 22 20 28 26

# The eyedropper (I) picks 3 from the pasted room's wall and hands it to the brush; a quick stroke
# along row 29, 30 pixels a step, paints every cell it passes.
e2e_tap i
click "$PX" "$PY"
read -r X0 Y < <(at 2 29)
read -r X1 _ < <(at 29 29)
xdotool mousemove --window "$W" "$X0" "$Y"; sleep 0.1
xdotool mousedown 1
for ((x = X0; x < X1; x += 30)); do xdotool mousemove --window "$W" "$x" "$Y"; sleep 0.02; done
xdotool mousemove --window "$W" "$X1" "$Y"; sleep 0.1
xdotool mouseup 1
sleep 0.2

# One more brush click at (15, 25), then a click on the History's fifth line (step 4, the
# stroke) goes back to just after the stroke: the click is undone.
click 15 25
read -r _ HX HY HLINE < <(grep '^history ' geo.txt)
xdotool mousemove --window "$W" $((HX + 20)) $((HY + 4 * HLINE + HLINE / 2)); sleep 0.1
xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.2

# Select the first room again and delete it (the undone click can no longer be redone); save.
e2e_tap v
drag 3 3 9 7
e2e_tap Delete
e2e_tap ctrl+s
title_is "torva-edit - A.dat"
judge A.dat A
note "level A: copy, turned paste, fill, room walls, eyedropper, stroke and delete as expected"

# The clipboard still holds the first room: open B and paste it mirrored, centred on (10, 10).
xdotool mousemove --window "$W" 400 400
e2e_tap ctrl+o
popup_is "Open a level"
xdotool type --delay 20 "$E2E_TMP/B.dat"
e2e_tap Return
popup_is -
title_is "torva-edit - B.dat"
e2e_tap ctrl+v
move 10 10
e2e_tap m
click 10 10
e2e_tap Escape
e2e_tap ctrl+s
title_is "torva-edit - B.dat"
judge B.dat B
note "level B: the room pasted mirrored from the clipboard of level A"

e2e_close "$W"
e2e_wait_exit "$PID" 10 || fail "torva-edit exited with $?"
grep -q . editor.err && { cat editor.err >&2; fail "torva-edit wrote to standard error"; }
echo "editor_area_linux: ok"
