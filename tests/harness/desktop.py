"""The program on a private X server (Xvfb, or Xorg with the dummy video driver): the servers,
the real demo binary, real key presses through xdotool, window geometry from xwininfo and
screenshots through ImageMagick's import. Only Debian packages and the standard library (plus
Pillow)."""

import io
import os
import re
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from PIL import Image

from .common import CAPTION, TestCase, terminate, wait_for
from .emulator import EMULATOR, KEY_HOLD, emulated
from .pictures import dark_fraction, difference
from .xlib import Connection


class WindowManagerDidNotStart(RuntimeError):
    """openbox did not take the screen, or did not map a window, in its time."""


class XServer:
    """Xvfb on a free display number, chosen by the server itself (-displayfd)."""

    def __init__(self, width=1024, height=768, fonts=True, wm=False, dpi=96, xft_dpi=None,
                 glx=True):
        self.log = tempfile.NamedTemporaryFile(prefix="xserver-", suffix=".log", delete=False)
        read, write = os.pipe()
        args = ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
                "-nolisten", "tcp", "-dpi", str(dpi), "-noreset"]
        if not fonts:
            self.emptyfonts = tempfile.mkdtemp(prefix="nofonts-")
            args += ["-fp", self.emptyfonts]
        if not glx:  # a display with no OpenGL at all
            args += ["-extension", "GLX"]
        self.proc = subprocess.Popen(args, pass_fds=(write,), stdout=self.log, stderr=self.log)
        os.close(write)
        self.display = ":" + self._read_display(read)
        self.run("xset", "r", "off")  # held keys must not repeat: each press is one event
        if xft_dpi is not None:  # the desktop's scaling setting, as GNOME or xrdb sets it
            subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {xft_dpi}\n", text=True,
                           env=self.env(), check=True)
        self.wm = None
        try:
            self.wm = self.start_wm() if wm else None
        except Exception:
            self.stop()  # the test's setUp never gets to clean up a server it did not get
            raise

    @classmethod
    def attach(cls, display):
        """A server that runs already (Xwayland, say), reached by its name only; stop() leaves
        it running."""
        server = cls.__new__(cls)
        server.display, server.proc, server.wm, server.log = display, None, None, None
        return server

    def start_wm(self):
        """openbox, once it manages windows: it has taken the screen (_NET_SUPPORTING_WM_CHECK
        is set) and a probe window gets mapped. A test that started before would race the
        manager's start, and a window mapped then can be held for ever."""
        wm = subprocess.Popen(["openbox"], env=self.env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        try:
            # 20 s: on a machine whose every core is busy (the suite run beside other runs,
            # load near 40) openbox's first window has taken more than 10 s.
            if not wait_for(lambda: "_NET_SUPPORTING_WM_CHECK" in
                            self.run("xprop", "-root").stdout, 20):
                raise WindowManagerDidNotStart("openbox did not take the screen in 20 s")
            x = Connection(self.display)
            try:
                if not x.probe_mapped(20):
                    raise WindowManagerDidNotStart("openbox did not map a window in 20 s")
            finally:
                x.close()
        except BaseException:
            # A constructor that fails leaves no one to stop the manager and the server.
            terminate(wm)
            if self.proc is not None:
                terminate(self.proc)
            raise
        return wm

    def start_stand_in_wm(self, delay):
        """The stand-in window manager (stand_in_wm.py), which maps each window `delay`
        seconds after it asks, or never (None), once it holds the screen; stopped with the
        server."""
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stand_in_wm.py")
        self.wm = subprocess.Popen([sys.executable, script, "never" if delay is None else
                                    str(delay)], env=self.env(), stdout=subprocess.PIPE,
                                   text=True)
        if self.wm.stdout.readline().strip() != "ready":
            raise RuntimeError("the stand-in window manager did not start")

    def _read_display(self, fd):
        data = b""
        with os.fdopen(fd, "rb") as f:
            while not data.endswith(b"\n"):
                chunk = f.read(1)
                if not chunk:
                    raise RuntimeError("X server did not start: " + open(self.log.name).read())
                data += chunk
        return data.decode().strip()

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        return env

    def run(self, *args, check=True):
        return subprocess.run(args, env=self.env(), check=check, capture_output=True, text=True)

    def stop(self):
        if getattr(self, "wm", None):
            self.wm.terminate()
            self.wm.wait(10)
        if self.proc is None:
            return
        terminate(self.proc)
        self.log.close()
        if os.path.exists(self.log.name) and not isinstance(self, XorgServer):
            os.unlink(self.log.name)

    # ---- windows

    def windows(self):
        """Top-level windows as {name: (id, width, height, x, y)}, mapped ones only."""
        # A window that goes while the tree is listed makes xwininfo fail: list it again.
        out = wait_for(lambda: self.run("xwininfo", "-root", "-tree", check=False).stdout, 5)
        found = {}
        for m in re.finditer(r'^\s+(0x[0-9a-f]+) "(.*)": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)',
                             out, re.M):
            wid, name = m.group(1), m.group(2)
            state = self.run("xwininfo", "-id", wid, check=False).stdout
            if "IsViewable" in state:
                found[name] = (wid,) + tuple(int(m.group(i)) for i in range(3, 7))
        return found

    def geometry(self, wid):
        """Absolute position and size of a window's inside (its client area)."""
        out = self.run("xwininfo", "-id", wid).stdout
        get = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))
        return (get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"),
                get("Height"))

    def wait_window(self, name, timeout=15.0, replacing=None):
        """The id of a window of that name; with `replacing`, of one other than that window: F1
        makes a new window, and the old one can still be listed for a moment after the mode has
        changed (under Wine, shrunk to the design size on its way out)."""
        found = wait_for(lambda: (w := self.windows().get(name)) and w[0] != replacing and w,
                         timeout)
        if not found:
            other = f" other than {replacing}" if replacing else ""
            raise AssertionError(f"no window {name!r}{other}; have {list(self.windows())}")
        return found[0]

    def wait_gone(self, name, timeout=10.0):
        return wait_for(lambda: name not in self.windows(), timeout)

    def wait_drawing(self, wid, timeout=30.0):
        """Waits until the window's picture changes: the frame loop is running."""
        first = self.screenshot(wid)
        return wait_for(lambda: difference(first, self.screenshot(wid)) > 0.01, timeout, 0.5)

    # ---- input

    def key(self, wid, *keys, hold=None):
        """Presses each key and holds it a while: the demo reads a key table once a frame, so
        a press and release delivered within one (slow, sanitized, emulated) frame would go
        unseen."""
        self.run("xdotool", "windowfocus", "--sync", wid)
        for k in keys:
            self.run("xdotool", "keydown", k)
            time.sleep(KEY_HOLD if hold is None else hold)
            self.run("xdotool", "keyup", k)

    def hold(self, wid, key, until, timeout):
        """Holds a key down until `until()` is true (or `timeout` seconds pass), as a person
        holds a key until the program reacts; returns what `until` last gave."""
        self.keydown(wid, key)
        try:
            return wait_for(until, timeout, 0.1)
        finally:
            self.keyup(key)

    def wireframe_then_filled(self, wid):
        """The dark share of the window's picture with W held, then after T: wire-frame, then
        filled again."""
        self.keydown(wid, "w")
        time.sleep(0.5)
        lines = dark_fraction(self.screenshot(wid))
        self.keyup("w")
        self.key(wid, "t")
        time.sleep(0.5)
        return lines, dark_fraction(self.screenshot(wid))

    def keydown(self, wid, key):
        self.run("xdotool", "windowfocus", "--sync", wid)
        self.run("xdotool", "keydown", key)

    def keyup(self, key):
        self.run("xdotool", "keyup", key)

    def open_other_window(self):
        """Another client's window (xmessage), mapped: (its process, its id). The caller ends
        the process."""
        proc = subprocess.Popen(["xmessage", "-name", "other-window", "another window"],
                                env=self.env(), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            return proc, self.wait_window("other-window", 10)
        except BaseException:
            proc.kill()
            proc.wait()
            raise

    def activate(self, wid):
        """Gives a window the focus as a click or Alt+Tab does, through the window manager
        (_NET_ACTIVE_WINDOW); a minimised one is shown again."""
        self.run("xdotool", "windowactivate", wid, check=False)

    def minimize(self, wid):
        self.run("xdotool", "windowminimize", wid)

    def iconic(self, wid):
        """Whether a window is minimised (its WM_STATE is Iconic)."""
        out = self.run("xprop", "-id", wid, "WM_STATE", check=False).stdout
        return "window state: Iconic" in out

    def close_request(self, wid):
        """A WM_DELETE_WINDOW client message, as a window manager sends for the close button."""
        x = Connection(self.display)
        try:
            x.close_request(int(wid, 16))
        finally:
            x.close()

    # ---- pictures

    def screenshot(self, wid=None):
        target = wid if wid else "root"
        png = subprocess.run(["import", "-window", target, "png:-"], env=self.env(), check=True,
                             capture_output=True).stdout
        return Image.open(io.BytesIO(png)).convert("RGB")


XORG_CONF = """
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoAddGPU" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Files"
    FontPath "/usr/share/fonts/X11/misc"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 64000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 28.0-80.0
    VertRefresh 48.0-75.0
    Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
    Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
    Modeline "640x480" 25.18 640 656 752 800 480 490 492 525 -hsync -vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1024x768" "800x600" "640x480"
        Virtual 1024 768
    EndSubSection
EndSection
"""


class XorgServer(XServer):
    """Xorg with the dummy video driver: real RandR modes (1024x768 desktop, 800x600 and
    640x480 offered), and openbox, since exclusive fullscreen needs a window manager.

    `monitors` gives several monitors instead of one: a (mode, primary) pair for each of the
    driver's outputs DUMMY0, DUMMY1, ... from left to right, side by side along the top, each
    offering the three modes."""

    def __init__(self, with_640x480=True, monitors=None):
        self.dir = tempfile.mkdtemp(prefix="xorg-dummy-")
        conf = os.path.join(self.dir, "xorg.conf")
        text = XORG_CONF
        if not with_640x480:
            # A display that refuses the demo's fullscreen mode: no such Modeline, and sync
            # ranges that leave out the server's built-in 640x480 modes.
            text = "\n".join(l for l in text.splitlines() if 'Modeline "640x480"' not in l)
            text = text.replace(' "640x480"', "").replace("HorizSync 28.0-80.0",
                                                           "HorizSync 35.0-80.0")
            text = text.replace("VertRefresh 48.0-75.0", "VertRefresh 48.0-62.0")
        with open(conf, "w") as f:
            f.write(text)
        self.log = open(os.path.join(self.dir, "server.out"), "w")
        read, write = os.pipe()
        args = ["Xorg", "-displayfd", str(write), "-config", conf, "-noreset", "-nolisten", "tcp",
                "-novtswitch", "-sharevts", "-logfile", os.path.join(self.dir, "Xorg.log")]
        self.proc = subprocess.Popen(args, pass_fds=(write,), stdout=self.log, stderr=self.log,
                                     stdin=subprocess.DEVNULL)
        os.close(write)
        self.display = ":" + self._read_display(read)
        self.run("xset", "r", "off")
        self.monitors = monitors
        if monitors:
            for n in range(1, len(monitors)):  # DUMMY0 has its modes already
                for mode in ("1024x768", "800x600", "640x480"):
                    self.run("xrandr", "--addmode", f"DUMMY{n}", mode)
            self.arrange_monitors()
        self.wm = self.start_wm()

    def arrange_monitors(self):
        """Sets the monitors as `monitors` gives them (again, after a test that broke them)."""
        args, x = [], 0
        for n, (mode, primary) in enumerate(self.monitors):
            args += ["--output", f"DUMMY{n}", "--mode", mode, "--pos", f"{x}x0", "--rotate",
                     "normal"] + (["--primary"] if primary else [])
            x += int(mode.split("x")[0])
        self.run("xrandr", *args)
        # The driver reports an output connected once it is probed with a mode in use, as
        # SDL wants its monitors.
        self.run("xrandr")

    def randr(self):
        """What `xrandr` shows of the screen: its size, and each output's state, mode, place,
        rotation and whether it is primary, with the modes it offers and the current one."""
        return self.run("xrandr", "--current").stdout

    def outputs(self):
        """The outputs that show something, as {name: (geometry "WxH+X+Y", primary)}."""
        found = re.finditer(r"^(\S+) connected( primary)? (\d+x\d+\+\d+\+\d+)", self.randr(),
                            re.M)
        return {m.group(1): (m.group(3), bool(m.group(2))) for m in found}

    def stop(self):
        super().stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def screen_size(self):
        out = self.run("xrandr", "--current").stdout
        m = re.search(r"current (\d+) x (\d+)", out)
        return (int(m.group(1)), int(m.group(2)))

    @staticmethod
    def available():
        return os.geteuid() == 0 and shutil.which("Xorg") and os.path.exists(
            "/usr/lib/xorg/modules/drivers/dummy_drv.so")


class Demo:
    """The program under test, with its output collected. `server` gives the display (None:
    `env` is the whole environment, as a Wayland compositor's test gives it); `prefix` runs it
    through another program (["wine"] for the Windows build; by default the emulator, for a
    build for another CPU)."""

    def __init__(self, server, binary, env=None, address_space=None, prefix=EMULATOR, args=(),
                 processes=None, user=None):
        self.out = tempfile.NamedTemporaryFile(prefix="vermicor-", suffix=".log", delete=False)
        self.err = tempfile.NamedTemporaryFile(prefix="vermicor-", suffix=".err", delete=False)
        run_env = dict(server.env() if server else env or os.environ)
        if server and env:
            run_env.update(env)
            run_env["DISPLAY"] = server.display
        # llvmpipe takes every core by default; several demos and X servers share the machine.
        run_env.setdefault("LP_NUM_THREADS", "2")
        # The dynamic loader splits LD_PRELOAD at spaces and colons: a library in a folder whose
        # name has one (a clone in "My projects") is named through a link in a folder of its own.
        self.links = None
        library = run_env.get("LD_PRELOAD", "")
        if re.search(r"[ :]", library):
            self.links = tempfile.mkdtemp(prefix="vermicor-preload-")
            run_env["LD_PRELOAD"] = os.path.join(self.links, os.path.basename(library))
            os.symlink(library, run_env["LD_PRELOAD"])

        def limits():
            # No core dumps: how long writing one takes is the machine's business, not the
            # demo's. An address-space limit (bytes) stands for a small machine or a container.
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            if address_space:
                resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
            # A process limit (ulimit -u) binds only a user other than root: `user` (a uid).
            if processes:
                resource.setrlimit(resource.RLIMIT_NPROC, (processes, processes))

        if prefix == EMULATOR:
            binary = emulated(binary)
        ids = {} if user is None else {"user": user, "group": user, "extra_groups": []}
        self.proc = subprocess.Popen([*prefix, binary, *args], env=run_env, stdin=subprocess.DEVNULL,
                                     stdout=self.out, stderr=self.err, preexec_fn=limits, **ids)

    def wait(self, timeout=10.0):
        return self.proc.wait(timeout)

    def stderr(self):
        with open(self.err.name, errors="replace") as f:
            return f.read()

    def lines(self):
        """The program's own lines on stderr (each begins "vermicor: "), without what the
        libraries beneath it write there: a WAYLAND_DEBUG trace, libdecor's notes about its
        plugins, a GL driver's warnings (zink's lavapipe names an unset XDG_RUNTIME_DIR)."""
        return [line for line in self.stderr().splitlines() if line.startswith("vermicor: ")]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for f in (self.out, self.err):
            f.close()
            os.unlink(f.name)
        if self.links:
            shutil.rmtree(self.links, ignore_errors=True)


class DemoTestCase(TestCase):
    """Gives each test its own X server and cleans up the demo and the server."""

    binary = None
    # What the demo runs through: ["wine"] for the Windows build, qemu-user for an arm64 one.
    prefix = EMULATOR
    server_options = {}
    server_class = XServer
    patience = 15  # seconds a window may take to appear

    def setUp(self):
        self.server = start_server(self.server_class, **self.server_options)
        self.addCleanup(self.server.stop)

    def start(self, env=None, binary=None, **options):
        demo = Demo(self.server, binary or self.binary, env, prefix=self.prefix, **options)
        self.addCleanup(demo.stop)
        return demo

    def answer(self, caption, key):
        """Answers a message box with a key pressed and let go as a person does (SDL's boxes
        act on the release, Wine's on the press), again if the box is still there a while
        later (a busy machine may lose a press)."""
        box = self.server.wait_window(caption, self.patience)
        for _ in range(5):
            self.server.key(box, key)
            if self.server.wait_gone(caption, 3):
                return
        self.fail(f"the {caption!r} box did not take {key}")

    def start_windowed(self, env=None, binary=None):
        """Starts the demo, answers the start-up question No (Escape) and returns the demo and
        its window."""
        demo = self.start(env, binary)
        self.answer("Start FullScreen?", "Escape")
        wid = self.server.wait_window(CAPTION, self.patience)
        if self.prefix and self.prefix == EMULATOR:
            # Under the emulator llvmpipe's first frames, which compile its shaders, take
            # seconds: a key pressed then would fall between two reads of the key table.
            self.server.wait_drawing(wid)
        return demo, wid

    def first_frame(self, build, timeout=15.0):
        """The first frame the program of a build presents (frame time 0: the same picture every
        run), read back by that build's first_frame shim (tests/sdl/first_frame.cpp); the demo
        started windowed under this test's prefix, and ended with Escape."""
        path = tempfile.mktemp(prefix="vermicor-first-", suffix=".ppm")
        self.addCleanup(lambda: os.path.exists(path) and os.unlink(path))
        demo, wid = self.start_windowed(
            env={"LD_PRELOAD": os.path.join(build, "tests", "sdl", "libfirst_frame.so"),
                 "VERMICOR_FIRST_FRAME": path},
            binary=os.path.join(build, "vermicor"))
        self.assertTrue(wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0,
                                 timeout))
        self.server.key(wid, "Escape")
        self.assertEqual(demo.wait(10), 0)
        return Image.open(path).convert("RGB")


def start_server(server_class, **options):
    """A server of `server_class`; a second one when openbox did not take the screen or map a
    probe in its time. (Its map requests held unhandled at its start, the cause of most such
    failures, are woken by the probe itself: Connection.probe_mapped.)"""
    try:
        return server_class(**options)
    except WindowManagerDidNotStart as e:
        print(f"harness: {e}; a new server", file=sys.stderr)
        return server_class(**options)


def copy_of_program(binary, helpers=("vermicor-message-box", "vermicor-display-guard"),
                    images=("background.bmp", "Tube.bmp")):
    """A copy of the built program in a folder of its own, with only the helper programs and the
    images named: what a user's install that lost a file looks like. Returns the copy's path;
    the caller removes its folder."""
    source = os.path.dirname(binary)
    folder = tempfile.mkdtemp(prefix="vermicor-copy-")
    os.chmod(folder, 0o755)  # readable by another user too
    for name in (os.path.basename(binary), *helpers):
        shutil.copy(os.path.join(source, name), folder)
    os.makedirs(os.path.join(folder, "Data", "images"))
    for name in images:
        shutil.copy(os.path.join(source, "Data", "images", name),
                    os.path.join(folder, "Data", "images"))
    return os.path.join(folder, os.path.basename(binary))


def skip_without_xorg():
    """Ends a test file that needs Xorg with the dummy driver as skipped (77) where it cannot
    be started."""
    if not XorgServer.available():
        print("skipped: Xorg with the dummy driver needs root here")
        sys.exit(77)


class DisplayTrap:
    """An X display and a Wayland display that are only listening sockets, to show that a
    program opened neither: `env` names them (DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR) and
    `connections()` says which of them a client has connected to since."""

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="display-trap-")
        self.x11 = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        # Xlib and xcb try the abstract socket "@/tmp/.X11-unix/X<n>" first: take a free one.
        for number in range(600, 700):
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            try:
                self.x11.bind(f"\0/tmp/.X11-unix/X{number}")
                break
            except OSError:
                continue
        else:
            raise RuntimeError("no free X display number for the trap")
        self.wayland = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.wayland.bind(os.path.join(self.runtime, "wayland-trap"))
        for s in (self.x11, self.wayland):
            s.listen(8)
            s.setblocking(False)
        self.env = {"DISPLAY": f":{number}", "WAYLAND_DISPLAY": "wayland-trap",
                    "XDG_RUNTIME_DIR": self.runtime}

    def connections(self):
        """The displays connected to ("DISPLAY", "WAYLAND_DISPLAY"), each accepted once."""
        found = []
        for name, s in (("DISPLAY", self.x11), ("WAYLAND_DISPLAY", self.wayland)):
            try:
                s.accept()[0].close()
                found.append(name)
            except BlockingIOError:
                pass
        return found

    def close(self):
        self.x11.close()
        self.wayland.close()
        shutil.rmtree(self.runtime, ignore_errors=True)
