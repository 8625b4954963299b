"""The benchmarks' frame-rate program beside a Data/images that lacks an image: it must end before
its first frame with status 1 and one line naming the file, so that no benchmark measures a
frame drawn without it. Usage: test_frame_rate.py PATH_TO_VERMICOR_FRAME_RATE"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402

PROGRAM = sys.argv.pop(1) if __name__ == "__main__" else None
IMAGES = os.path.join(os.path.dirname(PROGRAM or "."), "Data", "images")


class WithoutImages(harness.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = harness.XServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_a_missing_image_ends_the_program_with_a_line_naming_it(self):
        for present, missing in (((), "Tube.bmp"), (("Tube.bmp",), "background.bmp")):
            with self.subTest(present=present), tempfile.TemporaryDirectory() as folder:
                images = os.path.join(folder, "Data", "images")
                os.makedirs(images)
                for name in present:
                    shutil.copy(os.path.join(IMAGES, name), images)
                program = shutil.copy(PROGRAM, folder)
                done = subprocess.run([*harness.EMULATOR, program], input="250\n",
                                      capture_output=True, text=True, env=self.server.env(),
                                      timeout=30)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stdout, "", "no frame loop: it never says ready")
                self.assertEqual(done.stderr, f"vermicor: {os.path.join(images, missing)}: "
                                              "No such file or directory\n")


if __name__ == "__main__":
    unittest.main()
