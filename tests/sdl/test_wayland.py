"""The demo under a real Wayland compositor: Weston with its x11 backend nested in the test's own
Xvfb (keys come from xdotool on that Xvfb, pictures from weston-screenshooter, titles and sizes
from the client's WAYLAND_DEBUG log), natively and through Xwayland; and the failures: a
compositor with no seat, a compositor that dies, sockets with nothing behind them.
Weston's Xwayland takes the lowest free X display number; the servers here are only ever
reached by the names they report, and CTest runs this file serially.
Usage: test_wayland.py PATH_TO_VERMICOR"""

import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import CAPTION, Demo, Weston, XServer, wait_for  # noqa: E402

BINARY = None
QUESTION = "vermicor: Start FullScreen?: Would You Like To Run In Fullscreen Mode?"
# A fault of the driver, not of the program: zink on lavapipe (Mesa 22.3) segfaults inside
# lavapipe when the window is made again after F1 on native Wayland.
ZINK_AFTER_F1 = "zink on lavapipe segfaults inside lavapipe after F1 on native Wayland"


def zink():
    return "zink" in (os.environ.get("MESA_LOADER_DRIVER_OVERRIDE"),
                      os.environ.get("GALLIUM_DRIVER"))


class WestonTestCase(harness.TestCase):
    options = {}

    def setUp(self):
        self.weston = Weston(**self.options)
        self.addCleanup(self.weston.stop)

    def start(self, **env_options):
        demo = Demo(None, BINARY, self.weston.env(**env_options))
        self.addCleanup(demo.stop)
        return demo


def window_geometries(trace):
    """The (top, width, height) of every xdg window geometry the demo set."""
    return [tuple(int(v) for v in m.groups()) for m in
            re.finditer(r"set_window_geometry\(0, (-?\d+), (\d+), (\d+)\)", trace)]


class Native(WestonTestCase):
    def test_window_picture_wireframe_and_two_toggles_then_escape(self):
        demo = self.start(debug=True)
        titles = lambda: demo.stderr().count(f'set_title("{CAPTION}")')
        self.assertTrue(wait_for(lambda: titles() >= 1, 15), demo.stderr()[-3000:])
        self.assertIn(QUESTION, demo.lines(), "the start-up question, answered No")
        # 312 x 213 of picture below a title bar that libdecor draws (Weston draws none): the
        # window geometry starts that bar's height above the picture.
        self.assertTrue(wait_for(lambda: any(w == 312 and h + top == 213 and top < 0
                                             for top, w, h in window_geometries(demo.stderr())),
                                 10), window_geometries(demo.stderr()))
        time.sleep(1.0)
        filled = self.weston.screenshot()
        self.assertGreater(harness.colourfulness(filled), 200, "the scene is drawn")

        self.weston.x.run("xdotool", "keydown", "w")
        time.sleep(0.6)
        lines = self.weston.screenshot()
        self.weston.x.run("xdotool", "keyup", "w")
        self.weston.key("t")
        time.sleep(0.6)
        refilled = self.weston.screenshot()
        dark = harness.dark_fraction
        self.assertGreater(dark(lines), dark(filled) + 0.05, "wire-frame: black between lines")
        self.assertLess(dark(refilled), dark(lines) - 0.05, "filled again")
        if zink():
            self.weston.hold("Escape", lambda: demo.proc.poll() is not None)
            self.assertEqual(demo.proc.wait(10), 0)
            self.skipTest(ZINK_AFTER_F1)

        self.weston.key("F1")
        self.assertTrue(wait_for(lambda: "set_fullscreen(" in demo.stderr(), 10),
                        "F1 asks for fullscreen")
        time.sleep(1.0)
        self.assertIsNone(demo.proc.poll(), "still running after F1")
        full = self.weston.screenshot()
        self.assertLess(dark(full), 0.05, "the picture covers the output")
        self.assertGreater(harness.difference(full, refilled), 0.5)

        self.weston.key("F1")
        self.assertTrue(wait_for(lambda: titles() >= 3, 10), "a new window after F1 again")
        time.sleep(1.0)
        self.assertIsNone(demo.proc.poll(), "still running after F1 again")
        trace = demo.stderr()
        latest = trace[trace.rindex(f'set_title("{CAPTION}")'):]
        self.assertIn((312, 213), [(w, h + top) for top, w, h in window_geometries(latest)],
                      "windowed again at the design size")

        self.weston.hold("Escape", lambda: demo.proc.poll() is not None)
        self.assertEqual(demo.proc.wait(10), 0)
        self.assertEqual(demo.lines(), [QUESTION])

    def test_a_compositor_that_dies_ends_the_demo_with_one_line_and_status_one(self):
        demo = self.start()
        self.assertTrue(wait_for(lambda: QUESTION in demo.lines(), 10))
        time.sleep(1.5)
        self.weston.kill()
        self.assertEqual(demo.proc.wait(10), 1)
        self.assertEqual(demo.lines(), [
            QUESTION, f'vermicor: display: connection to "{Weston.SOCKET}" lost'])


class ScaledOutput(WestonTestCase):
    """On an output of scale 2 the window is 312 x 213 logical units with a drawable of twice
    that in buffer pixels, so the picture is sharp and as large as Windows makes it at 200 %."""

    options = {"scale": 2}

    def test_the_drawable_follows_the_output_scale(self):
        demo = self.start(debug=True)
        self.assertTrue(wait_for(lambda: f'set_title("{CAPTION}")' in demo.stderr(), 15))
        self.assertTrue(wait_for(lambda: "set_buffer_scale(2)" in demo.stderr(), 10))
        self.assertTrue(wait_for(lambda: re.search(
            r"create_buffer\(new id wl_buffer@\d+, \d+, 624, 426,", demo.stderr()), 10),
            "a 624 x 426 buffer")
        self.assertTrue(wait_for(lambda: (312, 213) in [
            (w, h + top) for top, w, h in window_geometries(demo.stderr())], 10),
            "312 x 213 logical units")

        def colourful():
            shot = self.weston.screenshot()  # the output in buffer pixels
            return [(x, y) for y in range(0, shot.height, 2) for x in range(0, shot.width, 2)
                    if max(shot.getpixel((x, y))) - min(shot.getpixel((x, y))) > 60]

        # A slow driver (softpipe) may show its first frame a while after the buffer is made.
        time.sleep(1.0)
        drawn = wait_for(colourful, 10, 0.5)
        self.assertTrue(drawn, "the scene is drawn")
        xs, ys = [x for x, _ in drawn], [y for _, y in drawn]
        self.assertLess(abs(max(xs) - min(xs) - 624), 10, "the picture fills the drawable")
        self.assertLess(abs(max(ys) - min(ys) - 426), 10)
        self.weston.hold("Escape", lambda: demo.proc.poll() is not None)
        self.assertEqual(demo.proc.wait(10), 0)


class BoxAndSignal(WestonTestCase):
    def test_term_or_int_while_zenity_shows_a_box_ends_the_demo_within_a_second(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name):
                shown = self.weston.hang_boxes()
                demo = self.start()
                self.assertTrue(wait_for(lambda: os.path.exists(shown), 10), "no box")
                demo.proc.send_signal(sig)
                sent = time.monotonic()
                self.assertEqual(demo.proc.wait(5), 0)
                self.assertLess(time.monotonic() - sent, 1.0)
                os.unlink(shown)


class LostCompositor(harness.TestCase):
    """The compositor killed at random moments of the demo's life: each run ends within 2 s
    with the one line and status 1, however SDL's event pump behaves on the dead connection."""
    timeout = 120  # a compositor killed at many moments

    RUNS_PER_MOMENT = 6

    def run_once(self, moment, rng):
        weston = Weston()
        self.addCleanup(weston.stop)
        shown = weston.hang_boxes() if moment == "box" else None
        demo = Demo(None, BINARY, weston.env(debug=True))
        self.addCleanup(demo.stop)
        trace = demo.stderr
        if moment == "start-up":
            self.assertTrue(wait_for(lambda: "get_registry" in trace(), 10), "never connected")
            time.sleep(rng.uniform(0.0, 0.3))
        elif moment == "box":
            self.assertTrue(wait_for(lambda: os.path.exists(shown), 10), "no box")
            time.sleep(rng.uniform(0.0, 0.5))
        else:
            self.assertTrue(wait_for(lambda: f'set_title("{CAPTION}")' in trace(), 15))
            time.sleep(rng.uniform(0.3, 1.5))
            if moment == "after F1":
                weston.key("F1", hold=0.1)
                time.sleep(rng.uniform(0.0, 0.3))
        weston.kill()
        killed = time.monotonic()
        try:
            status = demo.proc.wait(2.0)
        except subprocess.TimeoutExpired:
            self.fail(f"still running 2 s after the compositor died ({moment})")
        self.assertEqual(status, 1)
        self.assertLess(time.monotonic() - killed, 2.0)
        # The trace's lines are written piecemeal by the other thread, so the line may stand
        # inside one of them.
        self.assertIn(f'vermicor: display: connection to "{Weston.SOCKET}" lost\n',
                      demo.stderr())

    def test_every_run_ends_with_the_line_and_status_one(self):
        seed = int(time.time())
        rng = random.Random(seed)
        for moment in ("start-up", "box", "frame loop", "after F1"):
            for run in range(self.RUNS_PER_MOMENT):
                with self.subTest(moment=moment, run=run, seed=seed):
                    if moment == "after F1" and zink():
                        self.skipTest(ZINK_AFTER_F1)
                    self.run_once(moment, rng)
                    self.doCleanups()


class Xwayland(WestonTestCase):
    options = {"xwayland": True}

    def test_wire_frame_fullscreen_and_back_through_xwayland_then_escape(self):
        demo = self.start(native=False)
        xw = XServer.attach(self.weston.xdisplay)
        active = lambda: xw.run("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False).stdout
        box = wait_for(lambda: xw.windows().get("Start FullScreen?"), 15)
        self.assertTrue(box, "the start-up box on Xwayland")
        # Weston's window manager gives the box the focus a moment after it appears.
        self.assertTrue(wait_for(lambda: int(box[0], 16) == int(active().split()[-1], 16), 10))
        self.weston.key("Escape")
        window = lambda: xw.windows().get(CAPTION)
        self.assertTrue(wait_for(window, 15))
        wid = window()[0]
        self.assertEqual(xw.geometry(wid)[2:], (312, 213))
        self.assertTrue(xw.wait_drawing(wid), "the frame loop runs")
        dark = harness.dark_fraction
        filled = dark(xw.screenshot(wid))

        self.weston.x.run("xdotool", "keydown", "w")
        time.sleep(0.6)
        lines = dark(xw.screenshot(wid))
        self.weston.x.run("xdotool", "keyup", "w")
        self.weston.key("t")
        time.sleep(0.6)
        refilled = dark(xw.screenshot(wid))
        self.assertGreater(lines, filled + 0.05, "wire-frame: black between the lines")
        self.assertLess(refilled, lines - 0.05, "filled again")

        # Fullscreen through Xwayland: a window over the whole output (SDL reports the mode).
        self.weston.key("F1")
        output = (0, 0, 800, 600)
        self.assertTrue(wait_for(lambda: window() and xw.geometry(window()[0]) == output, 10),
                        window() and xw.geometry(window()[0]))
        # A slow driver (softpipe, zink) draws the new size some frames after the window has it.
        self.assertTrue(wait_for(lambda: dark(xw.screenshot(window()[0])) < 0.05, 10, 0.5),
                        "the picture covers it")
        self.weston.key("F1")
        self.assertTrue(wait_for(lambda: window() and xw.geometry(window()[0])[2:] == (312, 213),
                                 10), "windowed again at the design size")
        self.assertIsNone(demo.proc.poll())
        self.weston.hold("Escape", lambda: demo.proc.poll() is not None)
        self.assertEqual(demo.proc.wait(10), 0)


class Seatless(WestonTestCase):
    options = {"headless": True}

    def test_a_compositor_without_a_seat_gives_one_line_and_status_one(self):
        for forced in (True, False):
            with self.subTest(SDL_VIDEODRIVER="wayland" if forced else None):
                env = self.weston.env()
                if not forced:
                    del env["SDL_VIDEODRIVER"]
                result = subprocess.run([BINARY], env=env, capture_output=True, text=True,
                                        timeout=20, stdin=subprocess.DEVNULL)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr.splitlines(), [
                    f'vermicor: display: the Wayland compositor "{Weston.SOCKET}" has no seat '
                    "(no keyboard or pointer)"])


class DeadSockets(harness.TestCase):
    def run_with(self, **names):
        runtime = tempfile.mkdtemp(prefix="xdg-runtime-")
        self.addCleanup(shutil.rmtree, runtime)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        env.update(names, XDG_RUNTIME_DIR=runtime)
        return subprocess.run([BINARY], env=env, capture_output=True, text=True, timeout=20,
                              stdin=subprocess.DEVNULL)

    def test_each_display_tried_is_named(self):
        cases = [
            ({}, "no display to open (neither DISPLAY nor WAYLAND_DISPLAY is set)"),
            ({"WAYLAND_DISPLAY": "nothing-here"},
             'cannot open display "nothing-here" (WAYLAND_DISPLAY)'),
            ({"DISPLAY": ":97", "WAYLAND_DISPLAY": "nothing-here"},
             'cannot open display ":97" (DISPLAY) nor "nothing-here" (WAYLAND_DISPLAY)'),
        ]
        for names, why in cases:
            with self.subTest(**names):
                result = self.run_with(**names)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.splitlines(), ["vermicor: display: " + why])


if __name__ == "__main__":
    # SDL's Wayland path and the layer's handling of it are the same code on every CPU, and run
    # in the native build; under qemu-user these runs took about 50 s more.
    harness.skip_under_emulator("the Wayland runs are the native build's (same code on every CPU)")
    harness.require("weston", "weston-screenshooter", "Xvfb", "xdotool", "xwininfo")
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
