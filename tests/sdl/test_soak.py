"""Soak: 100 F1 toggles under Xorg with the dummy driver (every other one a real switch to
640x480 and back), W and T pressed in between, then Escape. The process ends with status 0, the
display is back at the desktop mode, resident memory after the last toggle is within a few
megabytes of what it was after the tenth, and no context ever holds more textures than the
scene's two objects (a preloaded shim counts them before every glGenTextures).
Usage: test_soak.py PATH_TO_VERMICOR PATH_TO_TEXTURE_CENSUS_SO"""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import (CAPTION, DESKTOP, FULLSCREEN, DemoTestCase, XorgServer,  # noqa: E402
                     wait_for)

TOGGLES = 100
CENSUS = None


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


class Soak(DemoTestCase):
    timeout = 180  # a hundred toggles, each a mode switch
    server_class = XorgServer

    def test_a_hundred_toggles(self):
        log = tempfile.NamedTemporaryFile(prefix="textures-", delete=False).name
        self.addCleanup(os.unlink, log)
        demo, wid = self.start_windowed(env={"LD_PRELOAD": CENSUS, "VERMICOR_TEXTURE_LOG": log})
        rss = {}
        for toggle in range(1, TOGGLES + 1):
            self.server.key(wid, "F1")
            expected = FULLSCREEN if toggle % 2 else DESKTOP
            self.assertTrue(wait_for(lambda: self.server.screen_size() == expected, 10),
                            f"toggle {toggle}: the server is at {self.server.screen_size()}")
            wid = self.server.wait_window(CAPTION, 10, replacing=wid)
            if toggle % 10 == 5:
                self.server.key(wid, "w", "t")
            if toggle in (10, TOGGLES):
                time.sleep(0.5)
                rss[toggle] = rss_kib(demo.proc.pid)
        self.server.key(wid, "Escape")
        self.assertEqual(demo.wait(10), 0)
        self.assertEqual(self.server.screen_size(), DESKTOP)

        grown = rss[TOGGLES] - rss[10]
        print(f"resident memory: {rss[10]} KiB after toggle 10, {rss[TOGGLES]} KiB after "
              f"toggle {TOGGLES} ({grown:+d} KiB)")
        self.assertLess(grown, 8 * 1024, "memory grows with every toggle")

        with open(log) as f:
            counts = [int(line.split()[1]) for line in f]
        print(f"glGenTextures calls: {len(counts)}, most live textures seen: {max(counts)}")
        self.assertEqual(len(counts), 2 * (TOGGLES + 1), "two texture objects per scene set-up")
        # Each set-up runs in a fresh context: nothing is left there from before, and the
        # second object finds only the first one's three textures.
        self.assertEqual(counts[0::2], [0] * (TOGGLES + 1))
        self.assertEqual(counts[1::2], [3] * (TOGGLES + 1))


if __name__ == "__main__":
    # A hundred toggles, each compiling llvmpipe's shaders again under qemu-user, would take
    # minutes; the soak is the same code on every CPU, and runs in the native build.
    harness.skip_under_emulator("the soak is the native build's (same code on every CPU)")
    harness.skip_without_xorg()
    Soak.binary, CENSUS = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
