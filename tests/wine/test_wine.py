"""The Windows build end to end: the real vermicor.exe under Wine (one fresh prefix for the
run), on Xvfb with openbox and, for real display-mode switches, on Xorg with the dummy driver,
driven by held keys through xdotool. Wine facts this relies on: Escape on a Yes/No box gives
IDCANCEL (only IDYES means Yes), and box captions are X window names.
Usage: test_wine.py PATH_TO_VERMICOR_EXE"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, HERE)
import harness  # noqa: E402
from harness import (CAPTION, DESKTOP, FULLSCREEN, DemoTestCase, XorgServer,  # noqa: E402
                     wait_for)
from wine_run import Prefix  # noqa: E402

EXE = None
PREFIX = None


class WineTestCase(DemoTestCase):
    """vermicor.exe run with `wine` in the run's prefix, on Xvfb with openbox."""

    prefix = ("wine",)
    server_options = {"wm": True}
    patience = 30  # Wine starts a program in up to a second, more on a busy machine

    def start(self, env=None, binary=None, **options):
        return super().start(dict(PREFIX.env, **(env or {})), binary, **options)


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
        demo, wid = self.start_windowed(binary=exe)
        time.sleep(1.5)  # frames of white surfaces: nothing on screen tells that they run
        self.assertIsNone(demo.proc.poll(), "the demo runs on")
        self.server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 10)
        self.assertEqual(demo.wait(10), 0)
        lines = demo.stderr().splitlines()
        self.assertEqual(len(lines), 2, lines)
        for line, name in zip(lines, ("Tube.bmp", "background.bmp")):
            self.assertTrue(line.startswith("vermicor: "), line)
            self.assertTrue(line.endswith(f"\\Data\\images\\{name}: No such file or directory"),
                            line)


class Package(WineTestCase):
    def test_the_zip_holds_a_demo_that_runs_from_where_it_is_unpacked(self):
        out = tempfile.mkdtemp(prefix="vermicor-zip-")
        self.addCleanup(shutil.rmtree, out)
        generators = "ZIP;NSIS" if shutil.which("makensis") else "ZIP"
        subprocess.run(["cpack", "-G", generators, "-B", out], cwd=os.path.dirname(EXE),
                       check=True, capture_output=True)
        zips = [f for f in os.listdir(out) if f.endswith("-win64.zip")]
        self.assertEqual(len(zips), 1, os.listdir(out))
        if "NSIS" in generators:
            self.assertTrue(any(f.endswith("-win64.exe") for f in os.listdir(out)),
                            "the installer")
        shutil.unpack_archive(os.path.join(out, zips[0]), out)
        folder = os.path.join(out, zips[0][:-len(".zip")])
        for name in ("vermicor.exe", "README.md", "LICENSE", "Data/images/Tube.bmp",
                     "Data/images/background.bmp"):
            self.assertTrue(os.path.isfile(os.path.join(folder, name)), name)
        demo, wid = self.start_windowed(binary=os.path.join(folder, "vermicor.exe"))
        self.assertTrue(self.server.wait_drawing(wid, 30))
        self.server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 10)
        self.assertEqual(demo.wait(10), 0)
        self.assertEqual(demo.stderr(), "", "both images found beside the program")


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
        self.answer("Start FullScreen?", "Return")
        wid = self.server.wait_window(CAPTION, 30)
        self.assertTrue(self.screen_is(FULLSCREEN), self.server.screen_size())
        self.server.hold(wid, "F1", lambda: self.server.screen_size() == DESKTOP, 10)
        self.assertTrue(self.screen_is(DESKTOP))

        def windowed():  # the new window, once the old, maximized one has gone
            found = self.server.windows().get(CAPTION)
            return found and self.server.geometry(found[0])[2:] == (312, 213) and found[0]

        wid = wait_for(windowed, 20)
        self.assertTrue(wid, "windowed again at the design size")
        self.server.hold(wid, "F1", lambda: self.server.screen_size() == FULLSCREEN, 10)
        self.assertTrue(self.screen_is(FULLSCREEN))
        wid = self.server.wait_window(CAPTION, 20)
        time.sleep(0.5)
        self.server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 10)
        self.assertEqual(demo.wait(10), 0)
        self.assertTrue(self.screen_is(DESKTOP), self.server.screen_size())


class RefusedMode(DisplayModes):
    with_640x480 = False
    test_yes_switches_f1_toggles_and_escape_restores = None

    def test_a_refused_mode_answered_no_closes_the_program_with_status_one(self):
        demo = self.start()
        self.answer("Start FullScreen?", "Return")
        self.answer("Zuvo GL", "Escape")
        self.answer("ERROR", "Return")
        self.assertEqual(demo.wait(10), 1)
        self.assertNotIn(CAPTION, self.server.windows())
        self.assertEqual(self.server.screen_size(), DESKTOP)


if __name__ == "__main__":
    harness.require("wine", "Xvfb", "openbox", "xdotool", "xwininfo", "import")
    EXE = WineTestCase.binary = os.path.abspath(sys.argv.pop(1))
    if not XorgServer.available():
        print("Xorg needs root here: the display-mode tests are skipped")
        del DisplayModes, RefusedMode
    PREFIX = Prefix()
    try:
        program = unittest.main(verbosity=2, exit=False)
    finally:
        PREFIX.close()
    sys.exit(0 if program.result.wasSuccessful() else 1)
