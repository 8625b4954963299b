"""The real display-mode switch under Xorg with the dummy driver: Yes at start-up switches the
server to 640x480 with the window covering it, F1 toggles back and forth, and the desktop mode
(1024x768), and the whole layout as xrandr shows it, comes back on every end of the process:
Escape, SIGTERM, and, through the guard process, crashes at random moments and SIGKILL.
Skipped (77) where Xorg cannot be started as root.
Usage: test_display_modes.py PATH_TO_VERMICOR"""

import os
import random
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import (CAPTION, DESKTOP, FULLSCREEN, DemoTestCase, XorgServer,  # noqa: E402
                     wait_for)



class DisplayModes(DemoTestCase):
    server_class = XorgServer

    def start_fullscreen(self):
        demo = self.start()
        self.server.key(self.server.wait_window("Start FullScreen?"), "Return")
        wid = self.server.wait_window(CAPTION)
        self.assertTrue(wait_for(lambda: self.server.screen_size() == FULLSCREEN, 10),
                        f"the server stayed at {self.server.screen_size()}")
        self.assertTrue(wait_for(lambda: self.server.geometry(wid) == (0, 0) + FULLSCREEN, 5),
                        f"the window is at {self.server.geometry(wid)}")
        return demo, wid

    def setUp(self):
        super().setUp()
        self.before = self.server.randr()

    def assert_restored(self, timeout=5.0):
        """The desktop mode is back, and with it the whole layout as xrandr showed it."""
        self.assertTrue(wait_for(lambda: self.server.screen_size() == DESKTOP, timeout),
                        f"the server stayed at {self.server.screen_size()}")
        self.assertEqual(self.server.randr(), self.before)

    def test_yes_switches_f1_toggles_and_escape_restores(self):
        demo, wid = self.start_fullscreen()
        self.server.key(wid, "F1")
        self.assert_restored()
        wid = self.server.wait_window(CAPTION, 10, replacing=wid)
        self.assertEqual(self.server.geometry(wid)[2:], (312, 213))
        self.server.key(wid, "F1")
        self.assertTrue(wait_for(lambda: self.server.screen_size() == FULLSCREEN, 10))
        wid = self.server.wait_window(CAPTION, replacing=wid)
        time.sleep(0.3)
        self.server.key(wid, "Escape")
        self.assertEqual(demo.wait(5), 0)
        self.assert_restored()

    def test_close_request_in_fullscreen_restores(self):
        demo, wid = self.start_fullscreen()
        self.server.close_request(wid)
        self.assertEqual(demo.wait(5), 0)
        self.assert_restored()

    def test_sigterm_restores_and_ends_with_status_zero(self):
        demo, _ = self.start_fullscreen()
        demo.proc.send_signal(signal.SIGTERM)
        self.assertEqual(demo.wait(5), 0)
        self.assert_restored()

    def test_a_crash_at_any_moment_ends_at_once_and_the_guard_restores(self):
        # A crash may come inside a buffer swap, where Xlib holds its display lock: the process
        # must still end at once, by its signal, and the mode come back.
        seed = int(time.time())
        rng = random.Random(seed)
        for sig in (signal.SIGSEGV, signal.SIGABRT, signal.SIGBUS):
            for run in range(4):
                with self.subTest(signal=sig.name, run=run, seed=seed):
                    demo, _ = self.start_fullscreen()
                    time.sleep(rng.uniform(0.0, 0.5))
                    demo.proc.send_signal(sig)
                    sent = time.monotonic()
                    try:
                        status = demo.wait(1.0)
                    except subprocess.TimeoutExpired:
                        demo.stop()
                        self.fail(f"still running 1 s after {sig.name}")
                    self.assertEqual(status, -sig)
                    self.assert_restored(timeout=2.0 - (time.monotonic() - sent))

    def test_term_with_the_server_stopped_ends_at_once_and_the_guard_restores_after(self):
        # The program cannot set the mode back on a server that does not run: it ends on time,
        # and its guard sets the mode back once the server runs again.
        demo, _ = self.start_fullscreen()
        self.server.proc.send_signal(signal.SIGSTOP)
        try:
            time.sleep(0.3)
            demo.proc.send_signal(signal.SIGTERM)
            sent = time.monotonic()
            self.assertEqual(demo.wait(5), 0)
            self.assertLess(time.monotonic() - sent, 1.0)
        finally:
            self.server.proc.send_signal(signal.SIGCONT)
        self.assert_restored()

    def test_without_its_guard_the_mode_is_refused_as_the_display_would(self):
        # Nothing could set a switched mode back after a kill: no switch, and the question the
        # program asks for a mode the display does not offer.
        binary = harness.copy_of_program(self.binary, helpers=("vermicor-message-box",))
        self.addCleanup(shutil.rmtree, os.path.dirname(binary))
        demo = self.start(binary=binary)
        self.server.key(self.server.wait_window("Start FullScreen?"), "Return")
        self.server.key(self.server.wait_window("Zuvo GL"), "Return")  # windowed, then
        wid = self.server.wait_window(CAPTION)
        self.assertEqual(self.server.screen_size(), DESKTOP)
        self.assertEqual(self.server.geometry(wid)[2:], (312, 213))
        self.server.key(wid, "Escape")
        self.assertEqual(demo.wait(5), 0)
        self.assertEqual(demo.lines(), ["vermicor: display guard: cannot start"])
        self.assertEqual(self.server.randr(), self.before)

    def test_sigkill_is_undone_by_the_guard_within_a_second(self):
        demo, _ = self.start_fullscreen()
        demo.proc.kill()
        demo.wait(5)
        self.assert_restored(timeout=1.0)


if __name__ == "__main__":
    # The mode switches, the guard and its restores are the same X11 code on every CPU, and run
    # in the native build; under qemu-user every switch compiles llvmpipe's shaders again.
    harness.skip_under_emulator("the display-mode runs are the native build's (same code on "
                                "every CPU)")
    harness.skip_without_xorg()
    harness.require("Xorg", "openbox", "xrandr", "xdotool", "xwininfo", "xprop")
    DisplayModes.binary = sys.argv.pop(1)
    unittest.main(verbosity=2)
