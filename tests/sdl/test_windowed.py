"""The real program under Xvfb: the start-up question, the window, W/T/F1/Escape, the close
request, exit statuses, and what it says when it cannot show a window or a message box.
Usage: test_windowed.py PATH_TO_VERMICOR"""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import CAPTION, DemoTestCase  # noqa: E402

REFUSED = ("The Requested Mode Is Not Supported By Your Video Card. "
           "Use Windowed Mode Instead?")


class Windowed(DemoTestCase):
    def test_startup_box_then_a_centred_window_with_the_design_size(self):
        demo, wid = self.start_windowed()
        x, y, w, h = self.server.geometry(wid)
        self.assertEqual((w, h), (312, 213))
        self.assertEqual((x, y), ((1024 - 312) // 2, (768 - 213) // 2))
        self.assertIn(CAPTION, self.server.windows())
        self.server.key(wid, "Escape")
        self.assertEqual(demo.wait(5), 0)

    def test_w_held_draws_outlines_and_t_fills_again(self):
        demo, wid = self.start_windowed()
        self.assertTrue(self.server.wait_drawing(wid))
        filled = harness.dark_fraction(self.server.screenshot(wid))
        lines, refilled = self.server.wireframe_then_filled(wid)
        self.assertLess(filled, 0.05, "filled: the cube's walls cover the window")
        self.assertGreater(lines, 0.5, "wire-frame: mostly black between the outlines")
        self.assertLess(refilled, 0.05)
        self.server.key(wid, "Escape")
        self.assertEqual(demo.wait(5), 0)

    def test_escape_ends_with_status_zero_within_a_second(self):
        demo, wid = self.start_windowed()
        self.assertTrue(self.server.wait_drawing(wid))
        self.server.key(wid, "Escape")
        started = time.monotonic()
        self.assertEqual(demo.wait(5), 0)
        self.assertLess(time.monotonic() - started, 1.0)
        self.assertEqual(demo.lines(), [])

    def test_close_request_ends_with_status_zero(self):
        demo, wid = self.start_windowed()
        self.assertTrue(self.server.wait_drawing(wid))
        self.server.close_request(wid)
        self.assertEqual(demo.wait(5), 0)

    def test_sigterm_takes_the_close_path(self):
        demo, wid = self.start_windowed()
        self.assertTrue(self.server.wait_drawing(wid))
        demo.proc.terminate()
        self.assertEqual(demo.wait(5), 0)

    def test_term_or_int_while_a_box_is_open_ends_the_demo_within_a_second(self):
        def start_up_box():
            demo = self.start()
            self.server.wait_window("Start FullScreen?")
            return demo

        def refused_mode_box():
            demo, wid = self.start_windowed()
            self.server.key(wid, "F1")
            self.server.wait_window("Zuvo GL")
            return demo

        for show in (start_up_box, refused_mode_box):
            for sig in (signal.SIGTERM, signal.SIGINT):
                with self.subTest(box=show.__name__, signal=sig.name):
                    demo = show()
                    demo.proc.send_signal(sig)
                    sent = time.monotonic()
                    self.assertEqual(demo.wait(5), 0)
                    self.assertLess(time.monotonic() - sent, 1.0)
                    self.assertTrue(self.server.wait_gone("Start FullScreen?", 2))
                    self.assertTrue(self.server.wait_gone("Zuvo GL", 2))
                    self.assertNotIn(CAPTION, self.server.windows())

    def test_f1_with_the_single_mode_refused_and_yes_runs_windowed(self):
        demo, wid = self.start_windowed()
        self.server.key(wid, "F1")
        box = self.server.wait_window("Zuvo GL")
        self.server.key(box, "Return")
        new = self.server.wait_window(CAPTION)
        self.assertEqual(self.server.geometry(new)[2:], (312, 213))
        self.server.key(new, "Escape")
        self.assertEqual(demo.wait(5), 0)

    def test_an_x_server_that_dies_ends_the_demo_with_one_line_and_status_one(self):
        demo, wid = self.start_windowed()
        self.assertTrue(self.server.wait_drawing(wid))
        self.server.proc.kill()
        self.assertEqual(demo.wait(10), 1)
        self.assertEqual(demo.lines(),
                         [f'vermicor: display: connection to "{self.server.display}" lost'])

    def test_yes_at_start_with_the_mode_refused_and_no_closes_with_status_one(self):
        demo = self.start()
        self.server.key(self.server.wait_window("Start FullScreen?"), "Return")
        self.server.key(self.server.wait_window("Zuvo GL"), "Escape")
        self.server.key(self.server.wait_window("ERROR"), "Return")
        self.assertEqual(demo.wait(5), 1)
        self.assertNotIn(CAPTION, self.server.windows())


class HeldBackWindows(DemoTestCase):
    """A window manager that takes the map requests and maps late, or never (the harness's
    stand-in): the start-up box, which cannot be answered unseen, counts as no box (the
    question's Escape answer: windowed), and the window goes on unseen until it is mapped."""

    BOX = "vermicor: message box: not mapped by the window manager within 5 s"
    WINDOW = ("vermicor: window: not mapped by the window manager within 5 s; going on, it "
              "appears when it is mapped")

    def test_a_window_mapped_late_appears_and_runs(self):
        self.server.start_stand_in_wm(7)
        demo = self.start()
        wid = self.server.wait_window(CAPTION, 40)
        self.assertTrue(self.server.wait_drawing(wid))
        self.server.close_request(wid)
        self.assertEqual(demo.wait(5), 0)
        lines = demo.lines()
        self.assertEqual((len(lines), lines[0], lines[-1]), (3, self.BOX, self.WINDOW), lines)
        self.assertIn("Would You Like To Run In Fullscreen Mode?", lines[1])

    def test_a_manager_that_never_maps_holds_nothing_up(self):
        self.server.start_stand_in_wm(None)
        demo = self.start()
        self.assertTrue(harness.wait_for(lambda: self.WINDOW in demo.lines(), 30), demo.lines())
        self.assertIsNone(demo.proc.poll(), "the program goes on")
        demo.proc.terminate()
        self.assertEqual(demo.wait(5), 0)


class DisplayScaling(harness.TestCase):
    """The window follows the desktop's scaling setting (Xft.dpi), as the Windows build
    follows Windows': 312 x 213 at 96 dpi, whatever the monitor's physical density."""

    def test_the_client_size_follows_xft_dpi_and_not_the_monitor(self):
        cases = [  # (the screen's physical dpi, Xft.dpi, the client size)
            (160, None, (312, 213)),
            (96, 144, (468, 320)),
            (96, 192, (624, 426)),
        ]
        for dpi, xft_dpi, size in cases:
            with self.subTest(dpi=dpi, xft_dpi=xft_dpi):
                server = harness.XServer(dpi=dpi, xft_dpi=xft_dpi)
                self.addCleanup(server.stop)
                demo = harness.Demo(server, Windowed.binary)
                self.addCleanup(demo.stop)
                server.key(server.wait_window("Start FullScreen?"), "Escape")
                wid = server.wait_window(CAPTION)
                self.assertEqual(server.geometry(wid)[2:], size)
                self.assertTrue(server.wait_drawing(wid))
                # The picture fills the client area: no black band at the right or the top.
                shot = server.screenshot(wid)
                for box in ((shot.width - 8, 0, shot.width, shot.height),
                            (0, 0, shot.width, 8)):
                    self.assertLess(harness.dark_fraction(shot.crop(box)), 0.2, box)
                server.key(wid, "Escape")
                self.assertEqual(demo.wait(5), 0)


class NoFonts(DemoTestCase):
    """An X server without core fonts: SDL cannot draw a message box, so the program writes
    each message to stderr as its own line, caption and text, and takes the escape button's
    answer."""

    server_options = {"fonts": False}

    def test_messages_go_to_stderr_with_their_exact_texts(self):
        # Where zenity is installed SDL would show its boxes through it instead.
        no_zenity = tempfile.mkdtemp(prefix="empty-path-")
        self.addCleanup(os.rmdir, no_zenity)
        demo = self.start({"PATH": no_zenity})
        wid = self.server.wait_window(CAPTION)  # the question answered No
        self.assertTrue(self.server.wait_drawing(wid))  # the frame loop reads the keys
        self.server.key(wid, "F1")
        self.assertEqual(demo.wait(10), 1)
        lines = demo.stderr().splitlines()
        self.assertIn("vermicor: Start FullScreen?: Would You Like To Run In Fullscreen Mode?",
                      lines)
        self.assertIn("vermicor: Zuvo GL: " + REFUSED, lines)
        self.assertIn("vermicor: ERROR: Program Will Now Close.", lines)


class NoDisplay(harness.TestCase):
    def run_without(self, display):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        if display is not None:
            env["DISPLAY"] = display
        return subprocess.run([*harness.EMULATOR, Windowed.binary], env=env,
                              capture_output=True, text=True, timeout=20,
                              stdin=subprocess.DEVNULL)

    def test_no_display_gives_status_one_and_one_line(self):
        for display in (None, ":97"):
            with self.subTest(display=display):
                result = self.run_without(display)
                self.assertEqual(result.returncode, 1)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("vermicor: display: "), lines[0])


if __name__ == "__main__":
    harness.require("Xvfb", "xdotool", "xwininfo", "import")
    Windowed.binary = NoFonts.binary = HeldBackWindows.binary = sys.argv.pop(1)
    unittest.main(verbosity=2)
