"""A build for another CPU draws the native build's picture: its first frame (frame time 0, so the
same picture every run), drawn under the emulator, against the first frame of the build for this
machine, each read back by its own build of the first_frame shim.

Usage: test_first_frame.py BUILD NATIVE_BUILD (each with vermicor and tests/sdl/libfirst_frame.so;
skipped, 77, without the native build or without an emulator)"""
import os
import sys
import tempfile
import unittest

from PIL import Image, ImageChops

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402

BUILD = NATIVE = None
SHIM = os.path.join("tests", "sdl", "libfirst_frame.so")

# The most a channel of a pixel may differ from the native frame, of 255. Both are llvmpipe's,
# the same Mesa, but LLVM generates its shaders for another CPU there (fused multiply-adds on
# arm64, say), which moves a value by a step of rounding here and there: measured, 2 at most.
# A fault of the program's on that CPU (an image read with the wrong byte order, a texel
# misplaced, a vertex computed otherwise) changes whole regions by tens.
TOLERANCE = 2


class FirstFrame(harness.DemoTestCase):
    def first_frame(self, build, prefix):
        self.prefix = prefix
        path = tempfile.mktemp(prefix="vermicor-first-", suffix=".ppm")
        self.addCleanup(lambda: os.path.exists(path) and os.unlink(path))
        demo, wid = self.start_windowed(
            env={"LD_PRELOAD": os.path.join(build, SHIM), "VERMICOR_FIRST_FRAME": path},
            binary=os.path.join(build, "vermicor"))
        self.assertTrue(harness.wait_for(lambda: os.path.exists(path) and
                                         os.path.getsize(path) > 0, 60))
        self.server.key(wid, "Escape")
        self.assertEqual(demo.wait(10), 0)
        return Image.open(path).convert("RGB")

    def test_the_first_frame_under_the_emulator_is_the_native_one(self):
        native = self.first_frame(NATIVE, ())
        emulated = self.first_frame(BUILD, harness.EMULATOR)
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
