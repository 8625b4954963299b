"""Runs a command with DISPLAY set to a private X server, and stops the server afterwards.
Usage: with_xserver.py xvfb|xvfb-wm|xorg COMMAND [ARGS...]
xvfb-wm adds openbox (Wine wants a window manager); xorg is Xorg with the dummy driver (real
display modes) and openbox; without root to start it the run is skipped (77)."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import XorgServer, XServer, skip_without_xorg  # noqa: E402

kind, command = sys.argv[1], sys.argv[2:]
if kind == "xorg":
    skip_without_xorg()
server = XorgServer() if kind == "xorg" else XServer(wm=kind == "xvfb-wm")
try:
    sys.exit(subprocess.run(command, env=server.env()).returncode)
finally:
    server.stop()
