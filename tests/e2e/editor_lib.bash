# Helpers for the tests that drive torva-edit (sourced after lib.sh): the editor's window and
# the screen geometry it writes (--geometry-file geo.txt in the test's folder), cells of the map,
# the window title and the open dialog, the game Play starts, and a campaign level with one cell
# painted as the edit the tests make.
EDITOR=$E2E_ROOT/build/linux/torva-edit
LEVEL_TOOL=$E2E_ROOT/build/linux/torva-level
[ -x "$EDITOR" ] || fail "build/linux/torva-edit is missing"
[ -x "$LEVEL_TOOL" ] || fail "build/linux/torva-level is missing"
[ -f "$E2E_ASSETS/level2.dat" ] || fail "the game assets are missing (scripts/make-assets)"

# editor_start TITLE ARGS...: starts the editor (HOME and XDG_STATE_HOME in the test's folder);
# its PID in PID, its window in W, the map's corner and cell size in MAPX MAPY CELL and the 3D
# view's in VIEWX VIEWY ZOOM.
editor_start() {
  local title=$1
  shift
  rm -f geo.txt
  HOME=$E2E_TMP/home XDG_STATE_HOME=$E2E_TMP/state "$EDITOR" --geometry-file geo.txt "$@" >editor.out 2>>editor.err &
  PID=$!
  E2E_PIDS+=($PID)
  W=$(e2e_window "$title")
  xdotool windowfocus --sync "$W" 2>/dev/null || true
  local i
  for i in $(seq 50); do [ -s geo.txt ] && break; sleep 0.1; done
  read -r _ MAPX MAPY CELL < <(grep '^map ' geo.txt)
  read -r _ VIEWX VIEWY ZOOM < <(grep '^view ' geo.txt)
  xdotool mousemove --window "$W" 400 400
}
at() { echo $((MAPX + $1 * CELL + CELL / 2)) $((MAPY + $2 * CELL + CELL / 2)); }   # a cell's centre
move() { xdotool mousemove --window "$W" $(at "$1" "$2"); sleep 0.1; }
click() { move "$1" "$2"; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.15; }
type_enter() { xdotool type --delay 20 "$1"; e2e_tap Return; }
title_is() {   # waits up to 10 s for the window title
  local i
  for i in $(seq 100); do
    [ "$(xdotool getwindowname "$W" 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the title is '$(xdotool getwindowname "$W")', not '$1'"
}
popup_is() {   # waits up to 10 s for the dialog the editor reports ("-" = none, "menu" = a menu)
  local i
  for i in $(seq 100); do
    grep -qx "popup $1" geo.txt && return 0
    sleep 0.1
  done
  fail "the editor shows '$(sed -n 's/^popup //p' geo.txt)', not the dialog '$1'"
}
# editor_game: waits for the game Play started from the editor PID; its PID in GAME, its
# scratch folder printed.
editor_game() {
  local i
  GAME=""
  for i in $(seq 100); do
    GAME=$(pgrep -P "$PID" -f 'edit-play\.dat' | head -1)
    [ -n "$GAME" ] && break
    sleep 0.1
  done
  [ -n "$GAME" ] || fail "Play started no game"
  E2E_PIDS+=($GAME)
}
# painted_level LEVEL OUT.dat: LEVEL with cell (14, 16) made wall 3, compiled by torva-level
# from LEVEL's own source (the edit the tests make with the brush).
painted_level() {
  "$LEVEL_TOOL" decompile "$1" -o painted-original.toml || fail "decompile $1"
  python3 - painted-original.toml painted.toml <<'PY' || fail "cannot make the expected source"
import re, sys
text = open(sys.argv[1]).read()
def row(m):
    s = m.group(1)
    return '"%s"%s# 16' % (s[:14] + "3" + s[15:], m.group(2))
text = re.sub(r'"([^"]{32})"(,\s*)# 16\b', row, text, count=1)
open(sys.argv[2], "w").write(text)
PY
  "$LEVEL_TOOL" compile painted.toml -o "$2" 2>/dev/null || fail "the expected level does not compile"
}
# editor_drop FILE: drops FILE on the editor's window W as a file manager does (the XDND
# protocol: enter, position, drop, then the file's URI handed over as text/uri-list).
editor_drop() {
  python3 - "$W" "$1" <<'PY' || fail "the drop of $1 was not taken"
import ctypes, os, sys, time, urllib.parse
x = ctypes.cdll.LoadLibrary("libX11.so.6")
vp, ul = ctypes.c_void_p, ctypes.c_ulong
x.XOpenDisplay.restype = vp
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ul
x.XInternAtom.argtypes = [vp, ctypes.c_char_p, ctypes.c_int]
x.XDefaultRootWindow.restype = ul
x.XDefaultRootWindow.argtypes = [vp]
x.XCreateSimpleWindow.restype = ul
x.XCreateSimpleWindow.argtypes = [vp, ul, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ul, ul]
x.XSetSelectionOwner.argtypes = [vp, ul, ul, ul]
x.XSendEvent.argtypes = [vp, ul, ctypes.c_int, ctypes.c_long, vp]
x.XFlush.argtypes = [vp]
x.XPending.argtypes = [vp]
x.XNextEvent.argtypes = [vp, vp]
x.XChangeProperty.argtypes = [vp, ul, ul, ul, ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
x.XTranslateCoordinates.argtypes = [vp, ul, ul, ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ul)]
class Client(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ul), ("send_event", ctypes.c_int), ("display", vp),
                ("window", ul), ("message_type", ul), ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]
class Request(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ul), ("send_event", ctypes.c_int), ("display", vp),
                ("owner", ul), ("requestor", ul), ("selection", ul), ("target", ul), ("property", ul), ("time", ul)]
class Notify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ul), ("send_event", ctypes.c_int), ("display", vp),
                ("requestor", ul), ("selection", ul), ("target", ul), ("property", ul), ("time", ul)]
class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", Client), ("request", Request), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
target = int(sys.argv[1])
uri = ("file://" + urllib.parse.quote(os.path.abspath(sys.argv[2])) + "\r\n").encode()
atom = lambda n: x.XInternAtom(d, n, 0)
root = x.XDefaultRootWindow(d)
source = x.XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0)
x.XSetSelectionOwner(d, atom(b"XdndSelection"), source, 0)
rx, ry, child = ctypes.c_int(), ctypes.c_int(), ul()
x.XTranslateCoordinates(d, target, root, 400, 400, ctypes.byref(rx), ctypes.byref(ry), ctypes.byref(child))
def send(kind, l1, l2, l3=0, l4=0):
    e = Event()
    e.client.type = 33  # ClientMessage
    e.client.window = target
    e.client.message_type = atom(kind)
    e.client.format = 32
    e.client.l[0], e.client.l[1], e.client.l[2], e.client.l[3], e.client.l[4] = source, l1, l2, l3, l4
    x.XSendEvent(d, target, 0, 0, ctypes.byref(e))
    x.XFlush(d)
def wait_for(kind, handle_requests=True, seconds=5):
    end = time.time() + seconds
    while time.time() < end:
        while x.XPending(d):
            e = Event()
            x.XNextEvent(d, ctypes.byref(e))
            if e.type == 30 and handle_requests:  # SelectionRequest: hand the URI over
                r = e.request
                x.XChangeProperty(d, r.requestor, r.property, r.target, 8, 0, uri, len(uri))
                n = Notify(type=31, send_event=1, display=d, requestor=r.requestor, selection=r.selection,
                           target=r.target, property=r.property, time=r.time)
                x.XSendEvent(d, r.requestor, 0, 0, ctypes.byref(n))
                x.XFlush(d)
            if e.type == 33 and e.client.message_type == atom(kind):
                return True
        time.sleep(0.01)
    return False
send(b"XdndEnter", 5 << 24, atom(b"text/uri-list"))
send(b"XdndPosition", 0, (rx.value << 16) | ry.value, 0, atom(b"XdndActionCopy"))
if not wait_for(b"XdndStatus"): sys.exit("no XdndStatus")
send(b"XdndDrop", 0, 0)
if not wait_for(b"XdndFinished"): sys.exit("no XdndFinished")
PY
}
