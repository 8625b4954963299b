"""Runs a command with DISPLAY set to a private X server, and stops the server afterwards.
Usage: with_xserver.py xvfb|xvfb-wm|xorg|xorg-two COMMAND [ARGS...]
xvfb-wm adds openbox (Wine wants a window manager); xorg is Xorg with the dummy driver (real
display modes) and openbox, xorg-two the same with two monitors (an 800x600 one, then the
1024x768 primary on its right); without root to start Xorg the run is skipped (77)."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import EMULATOR, XorgServer, XServer, emulated, skip_without_xorg  # noqa: E402
from harness.desktop import start_server  # noqa: E402

kind, command = sys.argv[1], sys.argv[2:]
# A program run under the emulator starts its helpers under it too (emulator.py).
if EMULATOR and len(command) > len(EMULATOR) and \
        os.path.basename(command[0]) == os.path.basename(EMULATOR[0]):
    n = len(EMULATOR)
    command = command[:n] + [emulated(command[n])] + command[n + 1:]
TWO_MONITORS = [("800x600", False), ("1024x768", True)]
if kind.startswith("xorg"):
    skip_without_xorg()
    server = start_server(XorgServer, monitors=TWO_MONITORS if kind == "xorg-two" else None)
else:
    server = start_server(XServer, wm=kind == "xvfb-wm")
try:
    sys.exit(subprocess.run(command, env=server.env()).returncode)
finally:
    server.stop()
