"""The picture: the real program under Xvfb shows a textured tube inside a textured cube, and it
moves. With VERMICOR_SCREENSHOT set, the screenshot is also written to that path (the README's
picture is made this way). Usage: test_scene.py PATH_TO_VERMICOR"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from harness import DemoTestCase  # noqa: E402


class Scene(DemoTestCase):
    def test_shows_a_textured_scene_that_moves(self):
        demo, wid = self.start_windowed()
        time.sleep(1.0)
        first = self.server.screenshot(wid)
        time.sleep(1.0)
        second = self.server.screenshot(wid)
        self.server.key(wid, "Escape")
        self.assertEqual(demo.wait(5), 0)
        self.assertEqual(demo.stderr(), "", "both images load")

        # Not white (images missing), not black (nothing drawn): many colours, little black.
        self.assertGreater(harness.colourfulness(first), 300)
        self.assertLess(harness.dark_fraction(first), 0.05)
        white = sum(1 for p in first.getdata() if min(p) > 240) / (first.width * first.height)
        self.assertLess(white, 0.2)
        # The tube's warm colours stand out against the cool walls in the middle of the window.
        centre = first.crop((first.width // 3, 0, 2 * first.width // 3, first.height))
        warm = sum(1 for r, g, b in centre.getdata() if r > g + 40 and r > b + 40)
        self.assertGreater(warm / (centre.width * centre.height), 0.05, "the tube is visible")
        self.assertGreater(harness.difference(first, second), 0.3, "the animation runs")

        target = os.environ.get("VERMICOR_SCREENSHOT")
        if target:
            first.save(target)

    def test_a_missing_image_is_named_on_stderr_and_the_demo_carries_on(self):
        import shutil
        import tempfile
        folder = tempfile.mkdtemp(prefix="vermicor-copy-")
        self.addCleanup(shutil.rmtree, folder)
        binary = os.path.join(folder, "vermicor")
        shutil.copy(self.binary, binary)
        images = os.path.join(os.path.dirname(self.binary), "Data", "images")
        os.makedirs(os.path.join(folder, "Data", "images"))
        shutil.copy(os.path.join(images, "background.bmp"), os.path.join(folder, "Data", "images"))
        demo = harness.Demo(self.server, binary)
        self.addCleanup(demo.stop)
        self.server.key(self.server.wait_window("Start FullScreen?"), "Escape")
        wid = self.server.wait_window(harness.CAPTION)
        time.sleep(0.5)
        self.server.key(wid, "Escape")
        self.assertEqual(demo.wait(5), 0)
        self.assertEqual(demo.stderr().splitlines(),
                         [f"vermicor: {folder}/Data/images/Tube.bmp: No such file or directory"])


if __name__ == "__main__":
    harness.require("Xvfb", "xdotool", "xwininfo", "import")
    Scene.binary = sys.argv.pop(1)
    unittest.main(verbosity=2)
