"""The program as a screen saver on X11, against the real xscreensaver daemon (run as an
ordinary user, as it insists) on Xvfb: activated, its window shows the moving scene and the
cursor stays the daemon's blank one; deactivated (SIGTERM, then the window destroyed at once),
the hack is gone within a second with status 0 and the daemon's log holds no X error. In a window of the test's own (--window-id, as a
settings preview): the picture follows the window's size, a SIGTERM at any moment or the
window's destruction ends it with status 0 and nothing on stderr, a failure is one line and
status 1 (never a box), and its first frame is the demo's own first frame in a window of that
size. With two monitors (Xorg's dummy driver, root
only: the `Monitors` tests) the daemon starts one hack for each, and each draws its monitor.
Usage: test_saver.py PATH_TO_VERMICOR [TEST ...]"""

import os
import re
import shutil
import signal
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import (Demo, DemoTestCase, HostWindow, XorgServer, XServer,  # noqa: E402
                     Xscreensaver, assert_scene, cursor_pixels, dark_fraction, difference, require,
                     skip_under_emulator, skip_without_xorg, wait_for)

BINARY = None


def alive(pid):
    """Whether the process runs (a zombie that its parent has not reaped yet has ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def catches_term(pid):
    """Whether the process has its SIGTERM handler in place (SigCgt in /proc)."""
    try:
        with open(f"/proc/{pid}/status") as f:
            caught = next(l for l in f if l.startswith("SigCgt:")).split()[1]
        return bool(int(caught, 16) & (1 << (signal.SIGTERM - 1)))
    except (FileNotFoundError, StopIteration):
        return False


class SaverTestCase(DemoTestCase):
    def daemon(self):
        saver = Xscreensaver(self.server, [BINARY, "--root"])
        self.addCleanup(saver.stop)
        return saver

    def assert_ended_quietly(self, saver, pids):
        """The daemon's hacks gone within a second of deactivate(), each reported as ended with
        status 0, with no X error (nor any line of the program's) in the log."""
        saver.deactivate()
        self.assertTrue(wait_for(lambda: not any(alive(p) for p in pids), 1.0, 0.02),
                        "the hack outlived its SIGTERM by a second")
        ended = lambda: all(re.search(rf"child pid {p} \(.*\) (exited|terminated)", saver.log())
                            for p in pids)
        self.assertTrue(wait_for(ended, 5), saver.log())
        log = saver.log()
        for pid in pids:
            self.assertRegex(log, rf"child pid {pid} \(.*\) exited .*with status 0\b")
        for bad in ("X Error", "BadWindow", "BadDrawable", "vermicor:", "crashed"):
            self.assertNotIn(bad, log)


class Daemon(SaverTestCase):
    def test_activated_it_draws_the_moving_scene_and_deactivated_it_ends_with_status_0(self):
        saver = self.daemon()
        pids = saver.activate()
        self.assertTrue(self.server.wait_drawing(None, 20), "the saver's picture does not move")
        assert_scene(self, self.server.screenshot())
        self.assertEqual(cursor_pixels(self.server), 0, "the daemon's blank cursor stays")
        self.assert_ended_quietly(saver, pids)


class Preview(SaverTestCase):
    def preview(self, width, height):
        window = HostWindow(self.server, width, height)
        self.addCleanup(window.close)
        demo = self.start(args=["--window-id", window.hex])
        return window, demo

    def test_the_picture_follows_the_window_and_ends_with_it(self):
        window, demo = self.preview(320, 240)
        self.assertTrue(self.server.wait_drawing(window.hex))
        assert_scene(self, self.server.screenshot(window.hex))
        window.resize(640, 400)
        # The new part of the window shows the scene too: the viewport followed.
        grown = lambda: self.server.screenshot(window.hex).crop((320, 240, 640, 400))
        self.assertTrue(wait_for(lambda: dark_fraction(grown()) < 0.05, 10, 0.2))
        assert_scene(self, self.server.screenshot(window.hex))
        # A preview's host may just destroy the window: that ends the saver, quietly.
        window.destroy()
        self.assertEqual(demo.wait(2), 0)
        self.assertEqual(demo.lines(), [])

    def test_sigterm_at_any_moment_ends_it_within_a_second_with_status_0(self):
        # While it starts (its handler in place, the window, GL and textures being set up), while
        # it draws, and after its window was destroyed (as xscreensaver does right after it).
        for moment in ("starting", "drawing", "window destroyed"):
            with self.subTest(moment=moment):
                window, demo = self.preview(160, 120)
                self.assertTrue(wait_for(lambda: catches_term(demo.proc.pid), 10, 0.001))
                if moment != "starting":
                    self.assertTrue(self.server.wait_drawing(window.hex))
                if moment == "window destroyed":
                    demo.proc.send_signal(signal.SIGTERM)
                    window.destroy()
                else:
                    demo.proc.send_signal(signal.SIGTERM)
                self.assertEqual(demo.wait(1.0), 0)
                self.assertEqual(demo.lines(), [])

    def test_a_failure_is_one_line_and_status_1_never_a_box(self):
        no_gl = XServer(glx=False)
        self.addCleanup(no_gl.stop)
        window = HostWindow(no_gl, 160, 120)
        self.addCleanup(window.close)
        cases = ((no_gl, ["--window-id", window.hex], {}, r"window: GLX is not supported"),
                 (self.server, ["--window-id", "0x1fffffff"], {},
                  r"--window-id: no window 0x1fffffff"),
                 (self.server, ["--root"], {"XSCREENSAVER_WINDOW": "0xzz"},
                  r'XSCREENSAVER_WINDOW: "0xzz" is not a window id'))
        for server, args, env, line in cases:
            with self.subTest(args=args, env=env):
                demo = Demo(server, BINARY, env=env, args=args)
                self.addCleanup(demo.stop)
                self.assertEqual(demo.wait(20), 1)
                self.assertRegex(demo.stderr(), rf"\Avermicor: {line}\n\Z")
                self.assertEqual(list(server.windows()), [], "no box (a named window)")

    def test_its_first_frame_is_the_demos_first_frame_in_a_window_of_that_size(self):
        build = os.path.dirname(BINARY)
        demo = self.first_frame(build)
        folder = tempfile.mkdtemp(prefix="vermicor-saver-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "first.ppm")
        window = HostWindow(self.server, *demo.size)
        self.addCleanup(window.close)
        saver = self.start(args=["--window-id", window.hex],
                           env={"LD_PRELOAD": os.path.join(build, "tests", "sdl",
                                                           "libfirst_frame.so"),
                                "VERMICOR_FIRST_FRAME": path})
        self.assertTrue(wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 15))
        saver.proc.send_signal(signal.SIGTERM)
        self.assertEqual(saver.wait(5), 0)
        self.assertEqual(difference(demo, Image.open(path).convert("RGB")), 0)


class Monitors(SaverTestCase):
    server_class = XorgServer
    server_options = {"monitors": [("1024x768", True), ("800x600", False)]}

    def setUp(self):
        if not XorgServer.available():
            self.skipTest("Xorg with the dummy driver needs root here")
        super().setUp()

    def test_one_hack_for_each_monitor_each_drawing_its_own(self):
        saver = self.daemon()
        pids = saver.activate(hacks=2)
        self.assertEqual(len(pids), 2)
        for box in ((0, 0, 1024, 768), (1024, 0, 1824, 600)):
            with self.subTest(monitor=box):
                part = lambda: self.server.screenshot().crop(box)
                first = part()
                self.assertTrue(wait_for(lambda: difference(first, part()) > 0.01, 20, 0.5))
                assert_scene(self, part())
        self.assert_ended_quietly(saver, pids)


if __name__ == "__main__":
    skip_under_emulator("the screen-saver runs are the native build's (same code on another CPU; "
                        "the daemon starts the hack itself, and a second is the promise)")
    require("Xvfb", "xscreensaver", "xscreensaver-command", "xdotool", "import")
    if sys.argv[2:] == ["Monitors"]:
        skip_without_xorg()
    BINARY = SaverTestCase.binary = os.path.abspath(sys.argv[1])
    del sys.argv[1]
    unittest.main(verbosity=2)
