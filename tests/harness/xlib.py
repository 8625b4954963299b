"""The few Xlib calls the harness makes itself, through ctypes: a client message, a probe
window that shows whether a window manager maps windows, and the stand-in window manager
(stand_in_wm.py)."""

import ctypes
import time

SUBSTRUCTURE_REDIRECT = 1 << 20
MAP_REQUEST, CLIENT_MESSAGE = 20, 33
IS_VIEWABLE = 2


class ClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                ("pad", ctypes.c_long * 24)]


class MapRequestEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("parent", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("pad", ctypes.c_long * 24)]


class WindowAttributes(ctypes.Structure):
    # XWindowAttributes up to map_state, and room for the rest.
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("pad", ctypes.c_long * 16)]


def _library():
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    signatures = {
        "XOpenDisplay": (ctypes.c_void_p, [ctypes.c_char_p]),
        "XCloseDisplay": (ctypes.c_int, [ctypes.c_void_p]),
        "XDefaultRootWindow": (ctypes.c_ulong, [ctypes.c_void_p]),
        "XConnectionNumber": (ctypes.c_int, [ctypes.c_void_p]),
        "XInternAtom": (ctypes.c_ulong, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]),
        "XSendEvent": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.c_long, ctypes.c_void_p]),
        "XSelectInput": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]),
        "XCreateSimpleWindow": (ctypes.c_ulong, [ctypes.c_void_p, ctypes.c_ulong] +
                                [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 +
                                [ctypes.c_ulong] * 2),
        "XMapWindow": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong]),
        "XDestroyWindow": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong]),
        "XGetWindowAttributes": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong,
                                                ctypes.c_void_p]),
        "XPending": (ctypes.c_int, [ctypes.c_void_p]),
        "XNextEvent": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_void_p]),
        "XFlush": (ctypes.c_int, [ctypes.c_void_p]),
        "XSync": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_int]),
    }
    for name, (restype, argtypes) in signatures.items():
        function = getattr(x11, name)
        function.restype, function.argtypes = restype, argtypes
    return x11


X11 = _library()
# Xlib's default error handler ends the process; a window that goes between a request and its
# answer is no reason for a harness program to die.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
X11.XSetErrorHandler(ERROR_HANDLER)


class Connection:
    def __init__(self, display):
        self.dpy = X11.XOpenDisplay(display.encode() if display else None)
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.root = X11.XDefaultRootWindow(self.dpy)

    def close(self):
        X11.XCloseDisplay(self.dpy)

    def close_request(self, window):
        """A WM_DELETE_WINDOW client message, as a window manager sends for the close button."""
        event = ClientMessageEvent()
        event.type = CLIENT_MESSAGE
        event.window = window
        event.message_type = X11.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = X11.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        X11.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(event))
        X11.XFlush(self.dpy)

    def viewable(self, window):
        attributes = WindowAttributes()
        return (X11.XGetWindowAttributes(self.dpy, window, ctypes.byref(attributes)) != 0
                and attributes.map_state == IS_VIEWABLE)

    def probe_mapped(self, timeout):
        """Whether a probe window that this client maps is on screen within `timeout`
        seconds: the window manager, if any, manages windows.

        A new probe is mapped each second. openbox 3.6 moves the events it reads while it
        starts into a queue of its own, but its main loop asks only Xlib whether events are
        waiting: a map request read then stays unhandled, openbox asleep on its connection,
        until another event comes (2 starts of 52 in a run of the Windows suite, on Xvfb and
        Xorg alike; its stack showed it idle in poll(), and a second probe was mapped at
        once)."""
        probes = []
        end = time.monotonic() + timeout
        try:
            while True:
                probes.append(X11.XCreateSimpleWindow(self.dpy, self.root, 0, 0, 16, 16, 0, 0, 0))
                X11.XMapWindow(self.dpy, probes[-1])
                X11.XFlush(self.dpy)
                again = time.monotonic() + 1.0
                while time.monotonic() < again:
                    if any(self.viewable(probe) for probe in probes):
                        return True
                    if time.monotonic() > end:
                        return False
                    time.sleep(0.02)
        finally:
            for probe in probes:
                X11.XDestroyWindow(self.dpy, probe)
            X11.XSync(self.dpy, 0)
