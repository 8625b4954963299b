"""A build for another CPU draws the native build's picture: its first frame (frame time 0, so the
same picture every run), drawn under the emulator, against the first frame of the build for this
machine, each read back by its own build of the first_frame shim.

Usage: test_first_frame.py BUILD NATIVE_BUILD (each with vermicor and tests/sdl/libfirst_frame.so;
skipped, 77, without the native build or without an emulator)"""
import os
import sys
import unittest

from PIL import ImageChops

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402

BUILD = NATIVE = None
SHIM = os.path.join("tests", "sdl", "libfirst_frame.so")  # the harness's first_frame() reads it

# The most a channel of a pixel may differ from the native frame, of 255. Both are drawn by
# llvmpipe, the same Mesa, but LLVM compiles its shaders there for the other CPU, whose
# instructions round some intermediate values otherwise: measured, 2 at most (a third of the
# pixels 0, over a half 1, an eighth 2). A fault of the program's on that CPU changes regions by
# tens: an image read with red and blue swapped measured 153.
TOLERANCE = 2


class FirstFrame(harness.DemoTestCase):
    def test_the_first_frame_under_the_emulator_is_the_native_one(self):
        self.prefix = ()
        native = self.first_frame(NATIVE)
        self.prefix = harness.EMULATOR
        emulated = self.first_frame(BUILD, timeout=60)
        self.assertEqual(emulated.size, native.size)
        harness.assert_scene(self, native)
        worst = max(high for _, high in ImageChops.difference(emulated, native).getextrema())
        print("largest difference of a channel: %d of 255 (mean %.3f; bound %d)" %
              (worst, harness.mean_difference(emulated, native), TOLERANCE))
        if os.environ.get("VERMICOR_FIDELITY_DIR"):
            for name, image in (("native", native), ("emulated", emulated)):
                image.save(os.path.join(os.environ["VERMICOR_FIDELITY_DIR"], name + ".png"))
        self.assertLessEqual(worst, TOLERANCE)


if __name__ == "__main__":
    BUILD, NATIVE = sys.argv.pop(1), sys.argv.pop(1)
    if not harness.EMULATOR:
        print("skipped: this build runs natively, there is no emulated frame to compare")
        sys.exit(77)
    if not os.path.exists(os.path.join(NATIVE, SHIM)):
        print("skipped: no native build with the first-frame shim at " + NATIVE)
        sys.exit(77)
    harness.require("Xvfb", "xdotool", "xwininfo")
    unittest.main(verbosity=2)
