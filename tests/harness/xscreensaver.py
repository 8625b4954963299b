"""Screen-saver hosts on an X server: the real xscreensaver daemon, run as an ordinary user (it
refuses to run hacks as root), and a plain window of the test's own, as a settings dialog's
preview is one, for --window-id."""

import ctypes
import os
import re
import shlex
import shutil
import subprocess
import tempfile

from .common import terminate, wait_for

NOBODY = 65534


class Xscreensaver:
    """The daemon on `server`, its one hack the command `command` (a list) as a GL program;
    activate() blanks the screen and starts the hack on every monitor, deactivate() stops it.
    Its log (the hacks' stderr included) is log()."""

    def __init__(self, server, command, path=None):
        self.server = server
        self.path = path  # the PATH the daemon finds its hacks on, if not the tests' own
        self.home = tempfile.mkdtemp(prefix="xscreensaver-home-")
        line = shlex.join(command)  # the daemon runs it through /bin/sh: a path with spaces
        with open(os.path.join(self.home, ".xscreensaver"), "w") as f:
            f.write("mode: one\nselected: 0\nlock: False\nsplash: False\n"
                    # The unfading second is when the daemon reports how its hacks ended.
                    "fade: True\nunfade: True\nfadeSeconds: 0:00:01\ntimeout: 1:00:00\ncycle: 0:00:00\ndpmsEnabled: False\n"
                    f"verbose: True\nprograms: GL: \"Vermicor\" {line} \\n\n")
        self.as_user = []
        if os.geteuid() == 0:
            os.chown(self.home, NOBODY, NOBODY)
            os.chown(os.path.join(self.home, ".xscreensaver"), NOBODY, NOBODY)
            self.as_user = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}",
                            "--clear-groups"]
        self.logfile = tempfile.NamedTemporaryFile(prefix="xscreensaver-", suffix=".log",
                                                   delete=False)
        self.proc = subprocess.Popen([*self.as_user, "xscreensaver", "-no-splash", "-verbose"],
                                     env=self.env(), stdin=subprocess.DEVNULL,
                                     stdout=self.logfile, stderr=subprocess.STDOUT)
        if not wait_for(lambda: self.command("-version").returncode == 0, 15, 0.2):
            raise RuntimeError("xscreensaver did not start: " + self.log())

    def env(self):
        env = dict(self.server.env(), HOME=self.home, LP_NUM_THREADS="2")
        if self.path:
            env["PATH"] = self.path
        return env

    def command(self, *args):
        return subprocess.run([*self.as_user, "xscreensaver-command", *args], env=self.env(),
                              capture_output=True, text=True)

    def activate(self, hacks=1, timeout=20):
        """Blanks the screen; the pids of the hacks it started (one per monitor)."""
        self.command("-activate")
        found = wait_for(lambda: len(self.hacks()) >= hacks and self.hacks(), timeout, 0.1)
        if not found:
            raise AssertionError("no hack started: " + self.log())
        return found

    def deactivate(self):
        self.command("-deactivate")

    def hacks(self):
        return [int(pid) for pid in re.findall(r'forked "[^"]*vermicor[^"]*" in pid (\d+)',
                                               self.log())]

    def log(self):
        with open(self.logfile.name, errors="replace") as f:
            return f.read()

    def stop(self):
        terminate(self.proc)
        self.logfile.close()
        os.unlink(self.logfile.name)
        shutil.rmtree(self.home, ignore_errors=True)


class CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def cursor_pixels(server):
    """How many pixels of the cursor shown now are not transparent (XFixes): 0 while a saver's
    blank cursor is shown."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    xfixes = ctypes.cdll.LoadLibrary("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(server.display.encode())
    try:
        image = xfixes.XFixesGetCursorImage(dpy).contents
        return sum(1 for i in range(image.width * image.height) if image.pixels[i] >> 24)
    finally:
        x11.XCloseDisplay(dpy)


class HostWindow:
    """A mapped top-level window of the test's own, on its own connection (the window lives
    while the connection does), in the screen's default visual."""

    def __init__(self, server, width, height):
        x11 = self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        for name in ("XMapWindow", "XDestroyWindow"):
            getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint,
                                      ctypes.c_uint]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = x11.XOpenDisplay(server.display.encode())
        self.id = x11.XCreateSimpleWindow(self.dpy, x11.XDefaultRootWindow(self.dpy), 0, 0,
                                          width, height, 0, 0, 0)
        x11.XMapWindow(self.dpy, self.id)
        x11.XSync(self.dpy, 0)
        self.hex = hex(self.id)

    def resize(self, width, height):
        self.x11.XResizeWindow(self.dpy, self.id, width, height)
        self.x11.XSync(self.dpy, 0)

    def destroy(self):
        if self.dpy:
            self.x11.XDestroyWindow(self.dpy, self.id)
            self.x11.XSync(self.dpy, 0)
            self.close()

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None
