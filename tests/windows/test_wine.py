"""The Windows build end to end: the real vermicor.exe under Wine (one fresh prefix for the
run), on Xvfb with openbox and, for real display-mode switches, on Xorg with the dummy driver,
driven by held keys through xdotool; and what the exe carries (manifest, icon, version), read
back from its resources. Boxes are answered as Windows accepts: Y or N, Return for the default
(Escape does nothing on a Yes/No box there, though Wine takes it). Box captions are X window
names.
The screen saver, vermicor.scr, as Windows starts one: /s over the whole screen, the cursor
hidden, ended by a mouse move (not a twitch), a key, a click or another window activated; /p in
a host window of the test's own (saver_host.exe), ended with it; /c and no argument, its
settings box, whose settings (set with the keyboard) are kept for the user and drawn with by /s.
Usage: test_wine.py PATH_TO_VERMICOR_EXE PATH_TO_CONSOLE_PARENT_EXE VERSION PATH_TO_SAVER_HOST_EXE
(- for a program the chosen tests do not use).
With VERMICOR_WINDOWS_ZIP and VERMICOR_WINDOWS_INSTALLER set to a zip and an installer (a
release's, say), those are the ones the package tests run instead of ones cpack makes."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import harness  # noqa: E402
from test_docs_links import package_problems  # noqa: E402
from harness import (CAPTION, DESKTOP, FULLSCREEN, DemoTestCase, Prefix, XorgServer,  # noqa: E402
                     wait_for)

EXE = CONSOLE_PARENT = VERSION = SAVER_HOST = None
PREFIX = None
GUIDE = os.path.join(HERE, "..", "..", "docs", "README-windows.md")

# (arguments, status, stdout as a regular expression, stderr) of command lines the program
# answers without a window; VERSION stands for the build's version. The help names nothing of
# X11's savers (xscreensaver, its $XSCREENSAVER_WINDOW).
ANSWERS = (
    (["--help"], 0, r"(?![\s\S]*(?i:xscreensaver))Usage: vermicor \[--help \| --version\]\n"
     r"(.*\n)*Options:\n  --help +\S.*\n  --version +\S.*\n\nScreen-saver options.*\n"
     r"  --root +\S.*\n  --window-id ID +\S.*\n  --delay USEC +\S.*\n  --speed FACTOR +\S.*\n"
     r"  --fps +\S.*\n  --wireframe +\S.*\n  --seed N +\S.*\n.*\n.*one dash.*\n.*\n"
     r"\nKeys:\n  F1 .*\n  W, T .*\n  Escape .*\n\Z", ""),
    (["--version"], 0, r"vermicor VERSION \(commit [0-9a-f]{40}(-dirty)?\)\n\Z", ""),
    (["--x"], 2, r"\Z", "vermicor: --x: unknown option; try --help\n"),
    (["Tube.bmp"], 2, r"\Z", "vermicor: Tube.bmp: unexpected argument; try --help\n"),
)


def answers():
    """ANSWERS with the build's version in place of VERSION."""
    return [(args, status, out.replace("VERSION", re.escape(VERSION)), err)
            for args, status, out, err in ANSWERS]


class WineTestCase(DemoTestCase):
    """vermicor.exe run with `wine` in the run's prefix, on Xvfb with openbox."""

    prefix = ("wine",)
    server_options = {"wm": True}
    patience = 30  # Wine starts a program in up to a second, more on a busy machine

    wine_prefix = None  # the run's prefix, unless a test class has one of its own

    def start(self, env=None, binary=None, **options):
        prefix = self.wine_prefix or PREFIX
        return super().start(dict(prefix.env, **(env or {})), binary, **options)

    def start_windowed(self, env=None, binary=None):
        demo = self.start(env, binary)
        self.answer("Start FullScreen?", "n")
        return demo, self.server.wait_window(CAPTION, self.patience)

    def assert_ships_the_windows_guide(self, folder):
        """The README beside the program is the Windows guide, not the project's README, which
        opens with Debian's commands; it speaks of Windows only, and its links stay in the
        package or are full web addresses."""
        with open(os.path.join(folder, "README.md"), "rb") as shipped, open(GUIDE, "rb") as guide:
            text = shipped.read()
            self.assertEqual(text, guide.read(), "the Windows guide as README.md")
        self.assertEqual(re.findall(r"(?i)\b(?:linux|wine|debian|x11|xrandr|xscreensaver)\b",
                                    text.decode()), [])
        self.assertEqual(package_problems(folder), [])


def unpacked(folder_name):
    """The program and its Data folder copied into a new folder of that name."""
    parent = tempfile.mkdtemp(prefix="vermicor-copy-")
    folder = os.path.join(parent, folder_name)
    os.makedirs(folder)
    shutil.copy(EXE, folder)
    shutil.copytree(os.path.join(os.path.dirname(EXE), "Data"), os.path.join(folder, "Data"))
    return parent, os.path.join(folder, "vermicor.exe")


def window_icon(server, wid, size):
    """The window's icon of that size as the window manager gets it (_NET_WM_ICON), as
    (r, g, b, a) pixels, or None."""
    out = server.run("xprop", "-id", wid, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON").stdout
    numbers = [int(n) for n in re.findall(r"\d+", out.split("=", 1)[-1])] if "=" in out else []
    at = 0
    while at + 2 <= len(numbers):
        w, h = numbers[at], numbers[at + 1]
        if (w, h) == (size, size):
            argb = numbers[at + 2:at + 2 + w * h]
            return [((v >> 16) & 255, (v >> 8) & 255, v & 255, v >> 24) for v in argb]
        at += 2 + w * h
    return None


def exe_icon(size):
    """The exe's own icon of that size, as (r, g, b, a) pixels."""
    folder = tempfile.mkdtemp(prefix="vermicor-icon-")
    try:
        subprocess.run(["wrestool", "-x", "--type=group_icon", "-o", folder, EXE], check=True)
        ico = os.path.join(folder, next(f for f in os.listdir(folder) if f.endswith(".ico")))
        subprocess.run(["icotool", "-x", f"--width={size}", "-o", folder, ico], check=True)
        png = next(f for f in os.listdir(folder) if f.endswith(".png"))
        with Image.open(os.path.join(folder, png)) as image:
            return list(image.convert("RGBA").getdata())
    finally:
        shutil.rmtree(folder)


def resource(exe, kind):
    """The exe's resources of one type, as wrestool extracts them."""
    return subprocess.run(["wrestool", "-x", "-R", f"--type={kind}", exe], check=True,
                          capture_output=True).stdout


class Windowed(WineTestCase):
    def test_box_window_picture_keys_and_escape(self):
        demo, wid = self.start_windowed()
        x, y, w, h = self.server.geometry(wid)
        self.assertEqual((w, h), (312, 213), "the client area at 96 dpi")
        # Centred: the frame the window manager adds is a few pixels at most on each side.
        self.assertLess(abs(x + w // 2 - DESKTOP[0] // 2), 20, (x, y))
        self.assertLess(abs(y + h // 2 - DESKTOP[1] // 2), 30, (x, y))
        self.assertTrue(self.server.wait_drawing(wid, 30))
        time.sleep(0.5)
        first = self.server.screenshot(wid)
        time.sleep(1.0)
        second = self.server.screenshot(wid)
        self.assertGreater(harness.colourfulness(first), 300)
        self.assertLess(harness.dark_fraction(first), 0.05)
        self.assertGreater(harness.difference(first, second), 0.3, "the animation runs")

        lines, refilled = self.server.wireframe_then_filled(wid)
        self.assertGreater(lines, 0.5, "wire-frame: mostly black between the outlines")
        self.assertLess(refilled, 0.05)

        # The window wears the program's icon (the window class's), not Wine's generic one.
        shown, own = window_icon(self.server, wid, 32), exe_icon(32)
        self.assertIsNotNone(shown, "the window has a 32 x 32 icon")
        gap = sum(abs(a - b) for p, q in zip(shown, own) if q[3] > 128 for a, b in zip(p, q[:3]))
        self.assertLess(gap / max(1, sum(1 for q in own if q[3] > 128)) / 3, 12,
                        "the icon is the program's")

        self.server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 10)
        self.assertEqual(demo.wait(10), 0)
        self.assertEqual(demo.stderr(), "")

    def test_the_close_request_ends_with_status_zero(self):
        demo, wid = self.start_windowed()
        self.assertTrue(self.server.wait_drawing(wid, 30))
        self.server.close_request(wid)
        self.assertEqual(demo.wait(10), 0)

    def test_without_its_data_folder_the_demo_runs_and_says_so(self):
        folder = tempfile.mkdtemp(prefix="vermicor-alone-")
        self.addCleanup(shutil.rmtree, folder)
        exe = os.path.join(folder, "vermicor.exe")
        shutil.copy(EXE, exe)
        # Wine shows what reaches the debugger's output (OutputDebugString) on its debugstr
        # channel.
        demo, wid = self.start_windowed(env={"WINEDEBUG": "-all,+debugstr"}, binary=exe)
        time.sleep(1.5)  # frames of white surfaces: nothing on screen tells that they run
        self.assertIsNone(demo.proc.poll(), "the demo runs on")
        self.server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 10)
        self.assertEqual(demo.wait(10), 0)
        output = demo.stderr().splitlines()
        lines = [line for line in output if line.startswith("vermicor: ")]
        debugger = [line for line in output if "OutputDebugStringA" in line]
        self.assertEqual(len(lines), 2, output)
        for line, name in zip(lines, ("Tube.bmp", "background.bmp")):
            self.assertTrue(line.endswith(f"\\Data\\images\\{name}: No such file or directory"),
                            line)
        self.assertEqual(len(debugger), 2, output)
        for seen, line in zip(debugger, lines):
            self.assertIn(line.replace("\\", "\\\\"), seen, "the same line for the debugger")


    def test_an_image_that_is_not_a_disk_file_is_named_and_never_read(self):
        # Wine gives a Unix device the type Windows gives its own devices (NUL, CON, a port):
        # a link to /dev/zero stands for them. It was read until memory ran out.
        folder = tempfile.mkdtemp(prefix="vermicor-device-")
        self.addCleanup(shutil.rmtree, folder)
        exe = os.path.join(folder, "vermicor.exe")
        shutil.copy(EXE, exe)
        images = os.path.join(folder, "Data", "images")
        os.makedirs(images)
        shutil.copy(os.path.join(os.path.dirname(EXE), "Data", "images", "background.bmp"),
                    images)
        os.symlink("/dev/zero", os.path.join(images, "Tube.bmp"))
        demo, wid = self.start_windowed(binary=exe)
        self.assertTrue(self.server.wait_drawing(wid, 30), "the frame loop runs")
        self.server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 10)
        self.assertEqual(demo.wait(10), 0)
        lines = [line for line in demo.stderr().splitlines() if line.startswith("vermicor: ")]
        self.assertEqual(len(lines), 1, demo.stderr())
        self.assertTrue(lines[0].endswith("\\Data\\images\\Tube.bmp: not a regular file"), lines)


class CommandLine(WineTestCase):
    """The command line answered as on Linux: from a Linux shell (Wine hands the exe its pipes)
    with no display at all, and from a console as Windows starts a GUI program, with neither
    a console nor standard handles: the text reaches the console it was started from."""

    def test_answers_through_pipes_without_a_display(self):
        env = {k: v for k, v in PREFIX.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for args, status, out, err in answers():
            with self.subTest(args=args):
                result = subprocess.run(["wine", EXE, *args], env=env, capture_output=True,
                                        text=True, timeout=60, stdin=subprocess.DEVNULL)
                self.assertEqual((result.returncode, result.stderr), (status, err))
                self.assertRegex(result.stdout, "^" + out)

    def in_console(self, command):
        """The exit status and the console's text (its rows, the blank ones at the end left
        out) of a command run from a new console."""
        env = dict(PREFIX.env, DISPLAY=self.server.display)
        result = subprocess.run(["wine", CONSOLE_PARENT, command], env=env, capture_output=True,
                                text=True, timeout=120, stdin=subprocess.DEVNULL)
        self.assertEqual(result.stderr, "", "the console parent's own complaints")
        return result.returncode, result.stdout.rstrip("\n") + "\n"

    def test_answers_reach_the_console_it_was_started_from(self):
        for args, status, out, err in answers():
            with self.subTest(args=args):
                code, text = self.in_console(" ".join([f'"{EXE}"', *args]))
                self.assertEqual(code, status)
                self.assertRegex(text, "^" + (out if status == 0 else re.escape(err) + r"\Z"))

    def test_without_arguments_its_lines_reach_that_console_too(self):
        folder = tempfile.mkdtemp(prefix="vermicor-alone-")
        self.addCleanup(shutil.rmtree, folder)
        shutil.copy(EXE, folder)
        exe = os.path.join(folder, "vermicor.exe")
        result = {}
        parent = threading.Thread(target=lambda: result.update(
            zip(("code", "text"), self.in_console(f'"{exe}"'))))
        parent.start()
        self.addCleanup(parent.join, 60)
        self.answer("Start FullScreen?", "n")
        wid = self.server.wait_window(CAPTION, self.patience)
        self.server.hold(wid, "Escape", lambda: not parent.is_alive(), 20)
        parent.join(30)
        self.assertEqual(result.get("code"), 0)
        lines = result["text"].splitlines()
        self.assertEqual(len(lines), 2, lines)
        for line, name in zip(lines, ("Tube.bmp", "background.bmp")):
            self.assertTrue(line.startswith("vermicor: ") and name in line, line)


class NoOpenGl(WineTestCase):
    """A display with no OpenGL at all (an X server without GLX): the program ends before its
    window is shown, and says so in a box, since nobody may be watching a console."""

    server_options = {"wm": True, "glx": False}

    def test_the_failure_before_the_window_shows_a_box_and_ends_with_status_one(self):
        demo = self.start()
        self.answer("Start FullScreen?", "n")
        self.answer("ERROR", "Return")
        self.assertEqual(demo.wait(10), 1)
        self.assertNotIn(CAPTION, self.server.windows())


class Saver(WineTestCase):
    """vermicor.scr, the same program under the name Windows gives screen savers. Under Wine a
    child window of another process never shows its pixels: the preview's life is tested, not
    its picture."""

    def scr(self):
        return os.path.join(os.path.dirname(EXE), "vermicor.scr")

    def test_s_covers_the_screen_and_ends_on_a_mouse_move_not_on_a_twitch(self):
        self.server.run("xdotool", "mousemove", "500", "400")
        demo = self.start(binary=self.scr(), args=["/s"])
        wid = self.server.wait_window(CAPTION, self.patience)
        self.assertEqual(self.server.geometry(wid), (0, 0, *DESKTOP))
        self.assertTrue(self.server.wait_drawing(wid, 30))
        harness.assert_scene(self, self.server.screenshot(wid))
        self.assertEqual(harness.cursor_pixels(self.server), 0, "the cursor is hidden")
        self.server.run("xdotool", "mousemove", "502", "401")  # within a few pixels
        time.sleep(1)
        self.assertIsNone(demo.proc.poll(), "a twitch of the mouse ended the saver")
        self.server.run("xdotool", "mousemove", "600", "450")
        self.assertEqual(demo.wait(10), 0)
        self.assertEqual(demo.stderr(), "")

    def test_s_ends_on_a_key_a_click_or_another_window_taking_the_focus(self):
        def other_window(wid):
            proc, other = self.server.open_other_window()
            self.addCleanup(proc.kill)
            self.server.activate(other)

        # The saver's window has the keyboard, as the foreground window on Windows.
        enders = (("key", lambda wid: self.server.key(wid, "space")),
                  ("click", lambda wid: self.server.run("xdotool", "click", "1")),
                  ("another window activated", other_window))
        for name, end in enders:
            with self.subTest(ender=name):
                demo = self.start(binary=self.scr(), args=["/s"])
                try:
                    wid = self.server.wait_window(CAPTION, self.patience)
                    self.assertTrue(self.server.wait_drawing(wid, 30))
                    end(wid)
                    self.assertEqual(demo.wait(10), 0)
                finally:
                    if demo.proc.poll() is None:
                        demo.proc.kill()
                        demo.proc.wait()
                    self.server.wait_gone(CAPTION)

    def test_p_makes_a_child_of_its_hosts_size_and_ends_with_it(self):
        env = dict(PREFIX.env, DISPLAY=self.server.display)
        result = subprocess.run(["wine", SAVER_HOST, self.scr(), "152", "112"], env=env,
                                capture_output=True, text=True, timeout=120,
                                stdin=subprocess.DEVNULL)
        self.assertEqual(result.stdout.splitlines(), ["child 152x112", "ended 0"], result.stderr)

    def test_settings_show_one_box_and_the_others_need_no_window(self):
        for args in ([], ["/c"], ["-C:0"]):
            with self.subTest(args=args):
                demo = self.start(binary=self.scr(), args=args)
                self.answer("Vermicor Settings", "Escape")
                self.assertEqual(demo.wait(10), 0)
        for args, status, err in ((["/a", "0"], 0, ""),
                                  (["/p", "99999"], 1, "vermicor: --window-id: no window 99999\n")):
            with self.subTest(args=args):
                demo = self.start(binary=self.scr(), args=args)
                self.assertEqual((demo.wait(30), demo.stderr()), (status, err))


    def settings(self):
        """The user's saved settings, as `reg query` lists them: {name: number}."""
        out = subprocess.run(["wine", "reg", "query", r"HKCU\Software\Vermicor\Screen Saver"],
                             env=dict(PREFIX.env, DISPLAY=self.server.display),
                             capture_output=True, text=True, timeout=60).stdout
        return {name: int(value, 16) for name, value in
                re.findall(r"^\s*(\w+)\s+REG_DWORD\s+0x([0-9a-fA-F]+)", out, re.M)}

    def test_c_keeps_the_settings_for_the_user_and_s_draws_with_them(self):
        self.addCleanup(subprocess.run, ["wine", "reg", "delete", r"HKCU\Software\Vermicor",
                                         "/f"], env=PREFIX.env, capture_output=True, timeout=60)
        # The keyboard as a user goes through the box: the frame-rate slider to Low, the
        # speed's to Fast, Show frame rate ticked, Enter for OK.
        demo = self.start(binary=self.scr(), args=["/c"])
        box = self.server.wait_window("Vermicor Settings", self.patience)
        self.server.key(box, "Home", "Tab", "End", "Tab", "space", "Return")
        self.assertEqual(demo.wait(10), 0)
        saved = {"Delay": 100000, "SpeedPercent": 1000, "ShowFrameRate": 1, "Wireframe": 0}
        self.assertEqual(self.settings(), saved)
        # Cancelled, a change is not kept.
        demo = self.start(binary=self.scr(), args=["/c"])
        box = self.server.wait_window("Vermicor Settings", self.patience)
        self.server.key(box, "End", "Tab", "Tab", "space", "Escape")
        self.assertEqual(demo.wait(10), 0)
        self.assertEqual(self.settings(), saved)
        # /s runs with them: the frame rate in its corner.
        demo = self.start(binary=self.scr(), args=["/s"])
        wid = self.server.wait_window(CAPTION, self.patience)
        shown = lambda: harness.fps_box(self.server.screenshot(wid))
        self.assertTrue(wait_for(lambda: shown()[0] == 0 and shown()[1] > 20, 30, 0.5), shown())
        self.server.key(wid, "space")
        self.assertEqual(demo.wait(10), 0)


class Resources(harness.TestCase):
    """What the exe carries for Windows, read back from the built file."""

    def test_the_manifest_declares_dpi_awareness_and_no_windows_8_or_later(self):
        manifest = resource(EXE, 24).decode()
        self.assertIn("<dpiAware", manifest)
        self.assertRegex(manifest, r"<dpiAware[^>]*>\s*true\s*</dpiAware>")
        # Declaring Windows 8 or later would refuse the 16-bit display mode the demo asks for.
        self.assertNotIn("supportedOS", manifest)

    def test_the_icon_group_and_the_version_strings(self):
        listing = subprocess.run(["wrestool", "-l", EXE], check=True, capture_output=True,
                                 text=True).stdout
        self.assertIn("type=group_icon", listing)
        folder = tempfile.mkdtemp(prefix="vermicor-icon-")
        self.addCleanup(shutil.rmtree, folder)
        subprocess.run(["wrestool", "-x", "--type=group_icon", "-o", folder, EXE], check=True)
        ico = os.path.join(folder, next(f for f in os.listdir(folder) if f.endswith(".ico")))
        entries = subprocess.run(["icotool", "-l", ico], check=True, capture_output=True,
                                 text=True).stdout
        for size in (16, 24, 32, 48, 256):
            self.assertIn(f"--width={size} --height={size}", entries)
        version = resource(EXE, 16).decode("utf-16-le", errors="replace")
        for key, value in (("ProductName", "Vermicor"), ("ProductVersion", VERSION),
                           ("FileVersion", VERSION), ("FileDescription", "Vermicor, a real-"),
                           ("LegalCopyright", "The Vermicor developers")):
            self.assertRegex(version, key + r"\W+[^\x00]*" + re.escape(value), key)


class Paths(WineTestCase):
    def test_folders_named_outside_the_ansi_code_page_find_their_images(self):
        for name in ("Вермикор демо", "蠕虫演示"):
            with self.subTest(folder=name):
                parent, exe = unpacked(name)
                self.addCleanup(shutil.rmtree, parent)
                demo, wid = self.start_windowed(binary=exe)
                self.assertTrue(self.server.wait_drawing(wid, 30))
                shot = self.server.screenshot(wid)
                self.assertGreater(harness.colourfulness(shot), 300, "textures, not white")
                self.server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 10)
                self.assertEqual(demo.wait(10), 0)
                self.assertEqual(demo.stderr(), "")

    def test_lines_reach_a_stderr_that_cmd_redirects_to_a_file(self):
        folder = tempfile.mkdtemp(prefix="vermicor-alone-")
        self.addCleanup(shutil.rmtree, folder)
        shutil.copy(EXE, folder)
        err = os.path.join(folder, "err.txt")
        # cmd /c vermicor.exe 2>err.txt, in a folder without Data: both missing images named.
        env = dict(PREFIX.env, DISPLAY=self.server.display)
        proc = subprocess.Popen(["wine", "cmd", "/c", "vermicor.exe 2>err.txt"], cwd=folder,
                                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        self.answer("Start FullScreen?", "n")
        wid = self.server.wait_window(CAPTION, self.patience)
        self.server.hold(wid, "Escape", lambda: proc.poll() is not None, 10)
        self.assertEqual(proc.wait(10), 0, "cmd /c returns the program's status")
        with open(err, errors="replace") as f:
            lines = f.read().splitlines()
        self.assertEqual(len(lines), 2, lines)
        for line in lines:
            self.assertTrue(line.startswith("vermicor: ") and "No such file" in line, line)


class HighDpi(WineTestCase):
    """Windows at 150 % (144 dpi, the LogPixels setting): the DPI-aware program gets the real
    dpi, so its client area is 312 x 213 scaled as twips scale, and fullscreen still works."""

    server_class = XorgServer
    server_options = {}

    @classmethod
    def setUpClass(cls):
        cls.wine_prefix = Prefix()
        subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                        "/t", "REG_DWORD", "/d", "144", "/f"], env=cls.wine_prefix.env,
                       check=True, capture_output=True)
        subprocess.run(["wineserver", "-w"], env=cls.wine_prefix.env)

    @classmethod
    def tearDownClass(cls):
        cls.wine_prefix.close()

    def test_the_client_is_468_by_320_and_fullscreen_switches(self):
        demo, wid = self.start_windowed()
        self.assertEqual(self.server.geometry(wid)[2:], (468, 320))
        self.assertTrue(self.server.wait_drawing(wid, 30))
        self.server.hold(wid, "F1", lambda: self.server.screen_size() == FULLSCREEN, 10)
        self.assertTrue(wait_for(lambda: self.server.screen_size() == FULLSCREEN, 10))
        wid = self.server.wait_window(CAPTION, 20, replacing=wid)
        time.sleep(0.5)
        self.server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 10)
        self.assertEqual(demo.wait(10), 0)
        self.assertTrue(wait_for(lambda: self.server.screen_size() == DESKTOP, 10))


class Package(WineTestCase):
    def test_the_zip_holds_a_demo_that_runs_from_where_it_is_unpacked(self):
        out = tempfile.mkdtemp(prefix="vermicor-zip-")
        self.addCleanup(shutil.rmtree, out)
        given = os.environ.get("VERMICOR_WINDOWS_ZIP")
        if given:
            archive = os.path.abspath(given)
        else:
            generators = "ZIP;NSIS" if shutil.which("makensis") else "ZIP"
            subprocess.run(["cpack", "-G", generators, "-B", out], cwd=os.path.dirname(EXE),
                           check=True, capture_output=True)
            zips = [f for f in os.listdir(out) if f.endswith("-win64.zip")]
            self.assertEqual(len(zips), 1, os.listdir(out))
            if "NSIS" in generators:
                self.assertTrue(any(f.endswith("-win64.exe") for f in os.listdir(out)),
                                "the installer")
            archive = os.path.join(out, zips[0])
        self.assertEqual(os.path.basename(archive), f"vermicor-{VERSION}-win64.zip")
        shutil.unpack_archive(archive, out)
        folder = os.path.join(out, os.path.basename(archive)[:-len(".zip")])
        for name in ("vermicor.exe", "vermicor.scr", "README.md", "LICENSE", "Data/images/Tube.bmp",
                     "Data/images/background.bmp"):
            self.assertTrue(os.path.isfile(os.path.join(folder, name)), name)
        self.assert_ships_the_windows_guide(folder)
        demo, wid = self.start_windowed(binary=os.path.join(folder, "vermicor.exe"))
        self.assertTrue(self.server.wait_drawing(wid, 30))
        self.server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 10)
        self.assertEqual(demo.wait(10), 0)
        self.assertEqual(demo.stderr(), "", "both images found beside the program")


class Installer(WineTestCase):
    """The NSIS installer, run as a user runs it silently, in a prefix of its own: it installs
    under "Program Files" (a folder with a space in its name) with a Start-menu entry, the
    installed program runs with its images, and the uninstaller takes away all it made: files,
Start-menu entries and registry keys."""

    UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vermicor"

    @classmethod
    def setUpClass(cls):
        cls.wine_prefix = Prefix()

    @classmethod
    def tearDownClass(cls):
        cls.wine_prefix.close()

    def wine(self, *args):
        result = subprocess.run(["wine", *args], env=self.wine_prefix.env, capture_output=True,
                                timeout=120)
        subprocess.run(["wineserver", "-w"], env=self.wine_prefix.env, timeout=120)
        return result

    def made(self):
        """The files and Start-menu entries of the program in the prefix."""
        drive = os.path.join(self.wine_prefix.path, "drive_c")
        found = []
        for root, dirs, files in os.walk(drive):
            for name in dirs + files:
                if "vermicor" in name.lower():
                    found.append(os.path.relpath(os.path.join(root, name), drive))
        return found

    def our_keys(self):
        """The registry keys of the prefix whose names hold the program's or its makers' name
        (the registry as Wine saves it, once the wineserver has ended)."""
        found = []
        for hive in ("system.reg", "user.reg", "userdef.reg"):
            with open(os.path.join(self.wine_prefix.path, hive), encoding="utf-8",
                      errors="replace") as f:
                found += [line.split("]")[0][1:].replace("\\\\", "\\") for line in f
                          if line.startswith("[") and "vermicor" in line.lower()]
        return found

    def test_installs_runs_and_uninstalls_cleanly(self):
        out = tempfile.mkdtemp(prefix="vermicor-nsis-")
        self.addCleanup(shutil.rmtree, out)
        installer = os.environ.get("VERMICOR_WINDOWS_INSTALLER")
        if installer:
            installer = os.path.abspath(installer)
        else:
            subprocess.run(["cpack", "-G", "NSIS", "-B", out], cwd=os.path.dirname(EXE),
                           check=True, capture_output=True)
            installer = os.path.join(out, next(f for f in os.listdir(out)
                                               if f.endswith("-win64.exe")))
        self.assertEqual(os.path.basename(installer), f"vermicor-{VERSION}-win64.exe")
        self.assertEqual(self.wine(installer, "/S").returncode, 0)

        folder = os.path.join(self.wine_prefix.path, "drive_c", "Program Files", "Vermicor")
        for name in ("vermicor.exe", "vermicor.scr", "Data/images/Tube.bmp",
                     "Data/images/background.bmp", "Uninstall.exe"):
            self.assertTrue(os.path.isfile(os.path.join(folder, name)), name)
        self.assert_ships_the_windows_guide(folder)
        self.assertTrue(any(p.lower().endswith("vermicor.lnk") and "start menu" in p.lower()
                            for p in self.made()), self.made())
        self.assertEqual(self.wine("reg", "query", self.UNINSTALL_KEY).returncode, 0)
        self.assertIn(r"Software\Wow6432Node\The Vermicor developers\Vermicor", self.our_keys())

        demo, wid = self.start_windowed(binary=os.path.join(folder, "vermicor.exe"))
        self.assertTrue(self.server.wait_drawing(wid, 30))
        self.assertGreater(harness.colourfulness(self.server.screenshot(wid)), 300)
        self.server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 10)
        self.assertEqual(demo.wait(10), 0)
        self.assertEqual(demo.stderr(), "", "its images found where it was installed")

        self.wine(os.path.join(folder, "Uninstall.exe"), "/S")
        self.assertTrue(wait_for(lambda: not self.made(), 30), self.made())
        self.assertNotEqual(self.wine("reg", "query", self.UNINSTALL_KEY).returncode, 0)
        self.assertEqual(self.our_keys(), [], "no key of ours, not even an empty one")


class DisplayModes(WineTestCase):
    """Real mode switches of the X screen, made through Wine's ChangeDisplaySettingsA."""

    with_640x480 = True

    server_class = XorgServer

    @property
    def server_options(self):
        return {"with_640x480": self.with_640x480}

    def screen_is(self, size, timeout=10):
        return wait_for(lambda: self.server.screen_size() == size, timeout)

    def test_yes_switches_f1_toggles_and_escape_restores(self):
        demo = self.start()
        self.answer("Start FullScreen?", "y")
        wid = self.server.wait_window(CAPTION, 30)
        self.assertTrue(self.screen_is(FULLSCREEN), self.server.screen_size())
        self.server.hold(wid, "F1", lambda: self.server.screen_size() == DESKTOP, 10)
        self.assertTrue(self.screen_is(DESKTOP))

        wid = self.server.wait_window(CAPTION, 20, replacing=wid)
        self.assertTrue(wait_for(lambda: self.server.geometry(wid)[2:] == (312, 213), 20),
                        "windowed again at the design size")
        self.server.hold(wid, "F1", lambda: self.server.screen_size() == FULLSCREEN, 10)
        self.assertTrue(self.screen_is(FULLSCREEN))
        wid = self.server.wait_window(CAPTION, 20, replacing=wid)
        time.sleep(0.5)
        self.server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 10)
        self.assertEqual(demo.wait(10), 0)
        self.assertTrue(self.screen_is(DESKTOP), self.server.screen_size())


class Focus(WineTestCase):
    """Another window taking the focus (activated through the window manager, as a click or
    Alt+Tab does), on Xorg with real mode switches: fullscreen gives the desktop's mode back
    and minimises itself, waiting for messages instead of drawing, until it is activated
    again; windowed nothing changes. (The window has no minimise box, so windowed nobody can
    minimise it: Windows offers no way, and Wine refuses the window manager's.)"""

    server_class = XorgServer
    server_options = {}
    # CPU seconds per second the minimised program may use: a few per cent of one CPU (it
    # uses one and a half drawing, with llvmpipe's two threads).
    idle = 0.05

    def setUp(self):
        super().setUp()
        other, self.other = self.server.open_other_window()
        self.addCleanup(lambda: (other.kill(), other.wait()))

    def cpu_per_second(self, seconds=3.0):
        start = PREFIX.cpu_seconds("vermicor.exe")
        time.sleep(seconds)
        return (PREFIX.cpu_seconds("vermicor.exe") - start) / seconds

    def assert_running(self, wid, size):
        self.assertTrue(wait_for(lambda: not self.server.iconic(wid), 10), "shown again")
        self.assertTrue(wait_for(lambda: self.server.screen_size() == size, 10),
                        self.server.screen_size())
        self.assertTrue(self.server.wait_drawing(wid, 30), "the animation goes on")

    def assert_waits_minimised(self, wid):
        self.assertTrue(wait_for(lambda: self.server.iconic(wid), 10), "minimised")
        time.sleep(1)  # the last frames, and the minimising itself
        self.assertLess(self.cpu_per_second(), self.idle)

    def test_fullscreen_gives_the_desktop_back_and_comes_back_when_activated(self):
        demo = self.start()
        self.answer("Start FullScreen?", "y")
        wid = self.server.wait_window(CAPTION, 30)
        self.assert_running(wid, FULLSCREEN)
        self.assertGreater(self.cpu_per_second(1), self.idle, "drawing, it does use the CPU")

        self.server.activate(self.other)
        self.assertTrue(wait_for(lambda: self.server.screen_size() == DESKTOP, 10),
                        "the desktop's mode back")
        self.assert_waits_minimised(wid)

        self.server.activate(wid)
        self.assert_running(wid, FULLSCREEN)
        self.assertEqual(self.server.geometry(wid)[2], FULLSCREEN[0], "covering the screen")

        # F1 then is windowed as ever, and there the focus changes nothing any more.
        self.server.hold(wid, "F1", lambda: self.server.screen_size() == DESKTOP, 10)
        wid = self.server.wait_window(CAPTION, 20, replacing=wid)
        self.assertTrue(wait_for(lambda: self.server.geometry(wid)[2:] == (312, 213), 20))
        self.server.activate(self.other)
        time.sleep(1)
        self.assertFalse(self.server.iconic(wid))
        self.assertEqual(self.server.screen_size(), DESKTOP)
        self.server.activate(wid)
        self.server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 10)
        self.assertEqual(demo.wait(10), 0)
        self.assertEqual(self.server.screen_size(), DESKTOP)

    def test_windowed_the_focus_changes_nothing(self):
        demo, wid = self.start_windowed()
        self.assertTrue(self.server.wait_drawing(wid, 30))
        self.server.activate(self.other)
        time.sleep(1)
        self.assertFalse(self.server.iconic(wid), "not minimised")
        self.assertEqual(self.server.geometry(wid)[2:], (312, 213))
        self.assertEqual(self.server.screen_size(), DESKTOP)
        self.assertTrue(self.server.wait_drawing(wid, 30), "drawing on behind the other window")
        self.server.activate(wid)  # Wine takes the keyboard back through the window manager
        self.server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 10)
        self.assertEqual(demo.wait(10), 0)


class RefusedMode(DisplayModes):
    with_640x480 = False
    test_yes_switches_f1_toggles_and_escape_restores = None

    def test_a_refused_mode_answered_no_closes_the_program_with_status_one(self):
        demo = self.start()
        self.answer("Start FullScreen?", "y")
        self.answer("Zuvo GL", "n")
        self.answer("ERROR", "Return")
        self.assertEqual(demo.wait(10), 1)
        self.assertNotIn(CAPTION, self.server.windows())
        self.assertEqual(self.server.screen_size(), DESKTOP)


if __name__ == "__main__":
    harness.require("wine", "Xvfb", "openbox", "xdotool", "xwininfo", "import", "xmessage")
    EXE = WineTestCase.binary = os.path.abspath(sys.argv.pop(1))
    CONSOLE_PARENT = os.path.abspath(sys.argv.pop(1))
    VERSION = sys.argv.pop(1)
    SAVER_HOST = os.path.abspath(sys.argv.pop(1))
    if not XorgServer.available():
        print("Xorg needs root here: the display-mode tests are skipped")
        del DisplayModes, RefusedMode, HighDpi, Focus
    PREFIX = Prefix()
    try:
        program = unittest.main(verbosity=2, exit=False)
    finally:
        PREFIX.close()
    sys.exit(0 if program.result.wasSuccessful() else 1)
