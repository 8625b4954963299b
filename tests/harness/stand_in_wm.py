"""A stand-in window manager: it takes the screen's map requests, as every window manager does
(SubstructureRedirect on the root window), and maps each window only DELAY seconds after its
request, or never, as a slow, restarting or stuck manager would. It answers nothing else.
Usage: stand_in_wm.py DELAY|never, with DISPLAY naming the server; it prints "ready" once it
holds the screen, and runs until it is ended."""

import ctypes
import os
import select
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.xlib import (MAP_REQUEST, SUBSTRUCTURE_REDIRECT, X11,  # noqa: E402
                          Connection, MapRequestEvent)

delay = None if sys.argv[1] == "never" else float(sys.argv[1])
x = Connection(os.environ["DISPLAY"])
X11.XSelectInput(x.dpy, x.root, SUBSTRUCTURE_REDIRECT)
X11.XSync(x.dpy, 0)
print("ready", flush=True)
due = []  # (when, window)
while True:
    while X11.XPending(x.dpy):
        event = MapRequestEvent()
        X11.XNextEvent(x.dpy, ctypes.byref(event))
        if event.type == MAP_REQUEST and delay is not None:
            due.append((time.monotonic() + delay, event.window))
    now = time.monotonic()
    for when, window in [d for d in due if d[0] <= now]:
        X11.XMapWindow(x.dpy, window)
        due.remove((when, window))
    X11.XFlush(x.dpy)
    wait = min([when - now for when, _ in due] + [1.0])
    select.select([X11.XConnectionNumber(x.dpy)], [], [], max(wait, 0.01))
