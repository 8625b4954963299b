"""The tests' one harness: it alone starts the X servers (Xvfb, Xorg with the dummy driver),
Weston, Wine's prefixes, the browsers (headless Chromium, Firefox ESR), the web servers (nginx,
Apache, Caddy), the xscreensaver daemon and the headless build's program with its script; it
waits for windows, writes the image fixtures and compares pictures. Import it with tests/ on
sys.path.

A build for another CPU runs under the emulator VERMICOR_EMULATOR names (emulator.py).

Its two runners are scripts beside it: with_xserver.py (a command on a private X server) and
wine_run.py (a Windows program in a fresh Wine prefix)."""

from .browser import Browser, Server
from .common import CAPTION, DESKTOP, FULLSCREEN, TestCase, require, wait_for
from .emulator import EMULATOR, emulated, skip_under_emulator
from .desktop import (Demo, DemoTestCase, DisplayTrap, XorgServer, XServer, copy_of_program,
                      skip_without_xorg)
from .firefox import Firefox
from .headless import HeadlessRun
from .fixtures import bmp, tga
from .hosts import Apache, Caddy, Nginx
from .pictures import (assert_scene, colourfulness, dark_fraction, difference, fps_box,
                       mean_difference)
from .weston import Weston
from .wine_run import Prefix
from .xscreensaver import HostWindow, Xscreensaver, cursor_pixels

__all__ = ["Browser", "Server", "CAPTION", "DESKTOP", "FULLSCREEN", "TestCase", "require",
           "wait_for", "EMULATOR", "emulated", "skip_under_emulator", "Demo", "DemoTestCase",
           "DisplayTrap", "XorgServer", "XServer", "copy_of_program", "skip_without_xorg",
           "Firefox", "HeadlessRun", "bmp", "tga", "assert_scene", "colourfulness",
           "dark_fraction", "difference", "fps_box", "mean_difference", "Weston", "Prefix",
           "HostWindow", "Xscreensaver", "cursor_pixels", "Apache", "Caddy", "Nginx"]
