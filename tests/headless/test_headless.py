"""The headless build's program end to end: its scripted keys, sizes and boxes, its frames in
files, opening no display of any kind; a clock that draws the same frames every run; its bad
input refused in one line. Then its first frame (frame time 0, so the same picture on every
platform) against the Linux build's, read back by that build's first_frame shim under Xvfb.

Usage: test_headless.py VERMICOR LINUX_BUILD Program|FirstFrame (FirstFrame is skipped, 77,
without the Linux build's vermicor and tests/sdl/libfirst_frame.so)"""
import os
import shutil
import sys
import tempfile
import unittest

from PIL import ImageChops

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import DisplayTrap, HeadlessRun  # noqa: E402

BINARY = LINUX = None
QUESTION = "vermicor: Start FullScreen?: Would You Like To Run In Fullscreen Mode?"
WINDOW = (312, 213)

# The most a channel of a pixel of the headless first frame may differ from the Linux build's.
# Both are drawn by the same Mesa driver on the same machine, into a pbuffer here and a GLX
# window there. Measured: 0 (the same bytes). A fault of the layer's (a pbuffer of the wrong
# size, the rows read bottom first, red and blue swapped) changes regions by tens.
TOLERANCE = 2


class Program(harness.TestCase):
    def test_keys_sizes_and_boxes_as_scripted_with_no_display_opened(self):
        trap = DisplayTrap()
        self.addCleanup(trap.close)
        # W, then T; F1 to fullscreen and back; a resize; Escape.
        run = HeadlessRun(BINARY, "W . T . F1 . . F1 . 400x300 . Escape", env=trap.env)
        self.assertEqual(run.status, 0, run.lines)
        self.assertEqual(trap.connections(), [], "no X or Wayland display is opened")
        self.assertIn(QUESTION, run.lines)
        self.assertEqual(run.sizes(), [WINDOW] * 5 + [harness.FULLSCREEN] * 3 + [WINDOW] * 2 +
                         [(400, 300)] * 2)
        filled, lines = run.frames[0], run.frames[1]
        harness.assert_scene(self, filled)
        self.assertGreater(harness.dark_fraction(lines), 0.5, "W draws lines on black")
        self.assertLess(harness.dark_fraction(run.frames[3]), 0.05, "T fills again")
        for fullscreen in run.frames[5:8]:
            harness.assert_scene(self, fullscreen)

    def test_yes_at_the_start_is_fullscreen_at_the_switched_mode(self):
        run = HeadlessRun(BINARY, "Escape", answers="yes")
        self.assertEqual((run.status, run.sizes()), (0, [harness.FULLSCREEN]), run.lines)

    def test_the_close_request_ends_the_program_as_its_close_button_does(self):
        run = HeadlessRun(BINARY, ". close", frames=False)
        self.assertEqual(run.status, 0, run.lines)

    def test_a_script_draws_the_same_frames_on_every_run_and_the_scene_moves(self):
        first = HeadlessRun(BINARY, ".*7 Escape")
        again = HeadlessRun(BINARY, ".*7 Escape")
        self.assertEqual(len(first.frames), 8)
        for n, (a, b) in enumerate(zip(first.frames, again.frames)):
            self.assertEqual(a.tobytes(), b.tobytes(), "frame %d differs between runs" % (n + 1))
        self.assertGreater(harness.difference(first.frames[0], first.frames[7]), 0.05)

    def test_bad_input_is_one_line_and_status_1(self):
        folder = tempfile.mkdtemp(prefix="vermicor-headless-")
        self.addCleanup(shutil.rmtree, folder, True)
        not_a_folder = os.path.join(folder, "file")
        open(not_a_folder, "w").close()
        taken = os.path.join(folder, "taken")
        os.makedirs(os.path.join(taken, "frame-00001.ppm"))  # the first frame's name
        cases = [
            ({"events": "W Frobnicate"},
             'vermicor: VERMICOR_HEADLESS_EVENTS: "Frobnicate" is no key, size or close'),
            ({"events": "0x300"}, 'vermicor: VERMICOR_HEADLESS_EVENTS: "0x300" is no client'),
            ({"answers": "maybe"}, 'vermicor: VERMICOR_HEADLESS_ANSWERS: "maybe" is no answer'),
            ({"frames": os.path.join(folder, "missing")},
             "vermicor: %s: No such file or directory" % os.path.join(folder, "missing")),
            ({"frames": not_a_folder}, "vermicor: %s: not a folder" % not_a_folder),
            ({"frames": taken},
             "vermicor: %s/frame-00001.ppm: Is a directory" % taken),
            ({"args": ["--root"]}, "vermicor: saver mode: the headless layer has no"),
        ]
        for given, line in cases:
            with self.subTest(given=given):
                env = {"VERMICOR_HEADLESS_FRAMES": given["frames"]} if "frames" in given else {}
                run = HeadlessRun(BINARY, given.get("events", "Escape"), given.get("answers", ""),
                                  env=env, frames=False, args=given.get("args", ()))
                self.assertEqual(run.status, 1, run.lines)
                # The program's own lines: a driver may add notes of its own.
                problems = [x for x in run.lines if x.startswith("vermicor: ") and x != QUESTION]
                self.assertEqual(len(problems), 1, run.lines)
                self.assertTrue(problems[0].startswith(line), problems)


class FirstFrame(harness.DemoTestCase):
    def test_the_first_frame_is_the_linux_builds(self):
        linux = self.first_frame(LINUX)
        headless = HeadlessRun(BINARY, "Escape").frames[0]
        self.assertEqual(headless.size, linux.size)
        harness.assert_scene(self, headless)
        worst = max(high for _, high in ImageChops.difference(headless, linux).getextrema())
        print("largest difference of a channel: %d of 255 (mean %.3f; bound %d)" %
              (worst, harness.mean_difference(headless, linux), TOLERANCE))
        if os.environ.get("VERMICOR_FIDELITY_DIR"):
            for name, image in (("linux", linux), ("headless", headless)):
                image.save(os.path.join(os.environ["VERMICOR_FIDELITY_DIR"], name + ".png"))
        self.assertLessEqual(worst, TOLERANCE)


if __name__ == "__main__":
    BINARY, LINUX, suite = sys.argv.pop(1), sys.argv.pop(1), sys.argv.pop(1)
    if suite == "FirstFrame":
        if not os.path.exists(os.path.join(LINUX, "tests", "sdl", "libfirst_frame.so")):
            print("skipped: no Linux build with the first-frame shim at " + LINUX)
            sys.exit(77)
        harness.require("Xvfb", "xdotool", "xwininfo")
    unittest.main(argv=[sys.argv[0], suite], verbosity=2)
