"""Two monitors under Xorg with the dummy driver, a 1024x768 primary beside an 800x600 one, the
primary on the right and on the left: Yes at start-up switches only the monitor the window is
on (the primary, where it opens) to 640x480 in its place, the other monitor and the screen's size
untouched, and every way out gives back the layout exactly as xrandr showed it before (each
output's mode, place, rotation and primary; the screen's size): Escape, F1, the close button,
SIGTERM and, through the guard, a crash and SIGKILL; and another window taking the focus gives
the layout back until the demo is brought back, fullscreen on its monitor again. Skipped (77) where Xorg cannot be started
as root.
Usage: test_monitors.py PATH_TO_VERMICOR"""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import CAPTION, FULLSCREEN, DemoTestCase, XorgServer, wait_for  # noqa: E402


def escape(test, demo, wid):
    test.server.key(wid, "Escape")
    test.assertEqual(demo.wait(10), 0)


def f1_then_escape(test, demo, wid):
    test.server.key(wid, "F1")
    test.assert_layout_as_before("after F1")
    windowed = test.server.wait_window(CAPTION, 10, replacing=wid)
    test.assertEqual(test.server.geometry(windowed)[2:], (312, 213))
    test.assertIsNone(demo.proc.poll(), "F1 ends nothing")
    time.sleep(0.3)
    test.server.key(windowed, "Escape")
    test.assertEqual(demo.wait(10), 0)


def close_button(test, demo, wid):
    test.server.close_request(wid)
    test.assertEqual(demo.wait(10), 0)


def sigterm(test, demo, wid):
    demo.proc.send_signal(signal.SIGTERM)
    test.assertEqual(demo.wait(10), 0)


def crash(sig):  # only the guard is left to set it back
    def way_out(test, demo, wid):
        demo.proc.send_signal(sig)
        test.assertEqual(demo.wait(5), -sig)
    return way_out


def focus_lost_then_back(test, demo, wid):
    other = subprocess.Popen(["xmessage", "another program"], env=test.server.env(),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # SDL puts off focus changes just after a mode change: the demo has the focus first.
        test.assertTrue(wait_for(lambda: test.server.run(
            "xdotool", "getactivewindow", check=False).stdout.strip() == str(int(wid, 16)), 5))
        test.server.run("xdotool", "windowactivate", test.server.wait_window("xmessage"),
                        check=False)
        test.assert_layout_as_before("with the focus on another window")
        test.server.run("xdotool", "windowactivate", wid, check=False)
        test.assertTrue(wait_for(lambda: test.server.outputs() == test.switched, 10),
                        f"brought back, xrandr shows\n{test.server.randr()}")
        test.assertTrue(test.server.wait_drawing(wid), "brought back, the picture does not move")
        test.server.key(wid, "Escape")
        test.assertEqual(demo.wait(10), 0)
    finally:
        other.kill()
        other.wait()


WAYS_OUT = {"Escape": escape, "F1": f1_then_escape, "close button": close_button,
            "SIGTERM": sigterm, "a crash (SIGSEGV)": crash(signal.SIGSEGV),
            "SIGKILL": crash(signal.SIGKILL), "the focus lost and back": focus_lost_then_back}


class TwoMonitors(DemoTestCase):
    server_class = XorgServer
    monitors = None  # (mode, primary) from left to right

    @property
    def server_options(self):
        return {"monitors": self.monitors}

    def setUp(self):
        super().setUp()
        self.before = self.server.randr()

    def assert_layout_as_before(self, when):
        self.assertTrue(wait_for(lambda: self.server.randr() == self.before, 5),
                        f"{when}, xrandr shows\n{self.server.randr()}\ninstead of\n{self.before}")

    def test_fullscreen_switches_one_monitor_and_every_way_out_gives_the_layout_back(self):
        outputs = self.server.outputs()
        self.assertEqual(len(outputs), 2, self.before)
        primary = next(name for name, (_, is_primary) in outputs.items() if is_primary)
        x, y = (int(v) for v in outputs[primary][0].split("+")[1:])
        switched = dict(outputs)
        switched[primary] = (f"640x480+{x}+{y}", True)
        self.switched = switched
        screen = self.server.screen_size()
        for name, way_out in WAYS_OUT.items():
            with self.subTest(way_out=name):
                if self.server.randr() != self.before:
                    self.server.arrange_monitors()  # what a failed case before left
                demo = self.start()
                try:
                    self.server.key(self.server.wait_window("Start FullScreen?"), "Return")
                    wid = self.server.wait_window(CAPTION)
                    self.assertTrue(wait_for(lambda: self.server.outputs() == switched, 10),
                                    f"fullscreen, xrandr shows\n{self.server.randr()}")
                    self.assertEqual(self.server.screen_size(), screen)
                    self.assertTrue(
                        wait_for(lambda: self.server.geometry(wid) == (x, y) + FULLSCREEN, 5),
                        f"the window is at {self.server.geometry(wid)}")
                    time.sleep(0.3)
                    way_out(self, demo, wid)
                    self.assert_layout_as_before(f"after {name}")
                    self.assertEqual(demo.lines(), [])
                finally:
                    if demo.proc.poll() is None:
                        demo.proc.kill()
                        demo.proc.wait()


class PrimaryOnTheRight(TwoMonitors):
    monitors = [("800x600", False), ("1024x768", True)]


class PrimaryOnTheLeft(TwoMonitors):
    monitors = [("1024x768", True), ("800x600", False)]


del TwoMonitors  # only its two layouts run

if __name__ == "__main__":
    harness.skip_under_emulator("the display-mode runs are the native build's (same code on "
                                "every CPU)")
    harness.skip_without_xorg()
    harness.require("Xorg", "openbox", "xrandr", "xdotool", "xwininfo", "xprop")
    PrimaryOnTheRight.binary = PrimaryOnTheLeft.binary = sys.argv.pop(1)
    unittest.main(verbosity=2)
