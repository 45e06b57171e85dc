# The window manager's share of a desktop full screen, for a display that has no window
# manager: answers _NET_WM_STATE requests for _NET_WM_STATE_FULLSCREEN by resizing the window
# to the screen and setting the state, and back to its former size when the state is removed.
# Runs until killed.
import ctypes
import sys

x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultScreen.argtypes = [ctypes.c_void_p]
x.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x.XMoveResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint]
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                              ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
x.XFlush.argtypes = [ctypes.c_void_p]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", ClientMessage), ("pad", ctypes.c_long * 24)]


d = x.XOpenDisplay(None)
if not d:
    sys.exit("no display")
root = x.XDefaultRootWindow(d)
screen = x.XDefaultScreen(d)
width, height = x.XDisplayWidth(d, screen), x.XDisplayHeight(d, screen)
state = x.XInternAtom(d, b"_NET_WM_STATE", 0)
full = x.XInternAtom(d, b"_NET_WM_STATE_FULLSCREEN", 0)
atom_type = x.XInternAtom(d, b"ATOM", 0)
x.XSelectInput(d, root, 1 << 19)   # SubstructureNotifyMask: the requests sent to the root
saved = {}
ev = Event()
print("ready", flush=True)
while True:
    x.XNextEvent(d, ctypes.byref(ev))
    if ev.type != 33 or ev.client.message_type != state or full not in (ev.client.l[1], ev.client.l[2]):
        continue
    w = ev.client.window
    action = ev.client.l[0]   # 0 remove, 1 add, 2 toggle
    on = action == 1 or (action == 2 and w not in saved)
    if on and w not in saved:
        g = [ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int(), ctypes.c_uint(), ctypes.c_uint(),
             ctypes.c_uint(), ctypes.c_uint()]
        x.XGetGeometry(d, w, *[ctypes.byref(v) for v in g])
        saved[w] = (g[1].value, g[2].value, g[3].value, g[4].value)
        x.XMoveResizeWindow(d, w, 0, 0, width, height)
        atoms = (ctypes.c_ulong * 1)(full)
        x.XChangeProperty(d, w, state, atom_type, 32, 0, atoms, 1)
    elif not on and w in saved:
        gx, gy, gw, gh = saved.pop(w)
        x.XMoveResizeWindow(d, w, gx, gy, gw, gh)
        x.XChangeProperty(d, w, state, atom_type, 32, 0, None, 0)
    x.XFlush(d)
