"""The picture: the real program under Xvfb shows a textured tube inside a textured cube, and it
moves. With VERMICOR_SCREENSHOT set, the screenshot is also written to that path (the README's
picture is made this way). Usage: test_scene.py PATH_TO_VERMICOR"""

import os
import re
import shutil
import socket
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import DemoTestCase, wait_for  # noqa: E402


class Scene(DemoTestCase):
    def test_shows_a_textured_scene_that_moves(self):
        demo, wid = self.start_windowed()
        time.sleep(1.0)
        first = self.server.screenshot(wid)
        time.sleep(1.0)
        second = self.server.screenshot(wid)
        self.server.key(wid, "Escape")
        self.assertEqual(demo.wait(5), 0)
        self.assertEqual(demo.lines(), [], "both images load")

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


class BadImages(DemoTestCase):
    """Images missing, unreadable, of another format, too short for a header or not files at
    all (a FIFO with no writer once blocked the program in open() for ever, a link to /dev/zero
    was read until memory ran out): one clear line on stderr for each, and the demo carries on
    with a white surface."""

    def run_with(self, arrange):
        folder = tempfile.mkdtemp(prefix="vermicor-copy-")
        self.addCleanup(shutil.rmtree, folder)
        binary = os.path.join(folder, "vermicor")
        shutil.copy(self.binary, binary)
        images = os.path.join(os.path.dirname(self.binary), "Data", "images")
        arrange(folder, images)
        demo, wid = self.start_windowed(binary=binary)
        time.sleep(1.0)  # frames of white surfaces: nothing on screen tells that they run
        self.server.key(wid, "Escape")
        status = demo.wait(5)
        self.server.wait_gone(harness.CAPTION)
        self.assertEqual(status, 0)
        return folder + "/Data/images", demo.lines()

    def test_each_bad_image_is_named_once_and_the_demo_carries_on(self):
        def data(folder, tube=None, background=None):
            os.makedirs(os.path.join(folder, "Data", "images"))
            return os.path.join(folder, "Data", "images")

        def no_data_folder(folder, images):
            pass

        def tube_missing(folder, images):
            shutil.copy(os.path.join(images, "background.bmp"), data(folder))

        def tube_is_a_directory(folder, images):
            d = data(folder)
            os.mkdir(os.path.join(d, "Tube.bmp"))
            shutil.copy(os.path.join(images, "background.bmp"), d)

        def background_is_a_png(folder, images):
            d = data(folder)
            shutil.copy(os.path.join(images, "Tube.bmp"), d)
            png = os.path.join(os.path.dirname(self.binary), "icons", "vermicor-32.png")
            shutil.copy(png, os.path.join(d, "background.bmp"))

        def tube_is(make):
            def arrange(folder, images):
                d = data(folder)
                make(os.path.join(d, "Tube.bmp"))
                shutil.copy(os.path.join(images, "background.bmp"), d)
            return arrange

        def socket_at(path):
            s = socket.socket(socket.AF_UNIX)
            self.addCleanup(s.close)
            s.bind(path)

        def written(content):
            def make(path):
                with open(path, "wb") as f:
                    f.write(content)
            return make

        tube_is_a_fifo = tube_is(os.mkfifo)
        tube_is_dev_zero = tube_is(lambda path: os.symlink("/dev/zero", path))
        tube_is_dev_urandom = tube_is(lambda path: os.symlink("/dev/urandom", path))
        tube_is_a_socket = tube_is(socket_at)
        tube_is_empty = tube_is(written(b""))
        tube_is_bm = tube_is(written(b"BM"))

        cases = [
            (no_data_folder, ["{d}/Tube.bmp: No such file or directory",
                              "{d}/background.bmp: No such file or directory"]),
            (tube_missing, ["{d}/Tube.bmp: No such file or directory"]),
            (tube_is_a_directory, ["{d}/Tube.bmp: Is a directory"]),
            (background_is_a_png, ["{d}/background.bmp: not a BMP file (unsupported bit "
                                   "count 29440)"]),
            (tube_is_a_fifo, ["{d}/Tube.bmp: not a regular file"]),
            (tube_is_dev_zero, ["{d}/Tube.bmp: not a regular file"]),
            (tube_is_dev_urandom, ["{d}/Tube.bmp: not a regular file"]),
            (tube_is_a_socket, ["{d}/Tube.bmp: not a regular file"]),
            (tube_is_empty, ["{d}/Tube.bmp: too short for a BMP header (0 of 54 bytes)"]),
            (tube_is_bm, ["{d}/Tube.bmp: too short for a BMP header (2 of 54 bytes)"]),
        ]
        for arrange, expected in cases:
            with self.subTest(arrange.__name__):
                folder, lines = self.run_with(arrange)
                self.assertEqual(lines, ["vermicor: " + e.format(d=folder) for e in expected])


class LongFile(DemoTestCase):
    """An 8 GiB sparse file whose header says 2048 x 2048 at 24 bits: only the 12 MiB the image
    needs are read (the whole file once was: 12 GB of memory and 25 s before the first frame),
    and a file longer than its image is no fault, so nothing is said."""

    def test_only_what_the_header_needs_is_read(self):
        binary = harness.copy_of_program(self.binary, helpers=(), images=("background.bmp",))
        self.addCleanup(shutil.rmtree, os.path.dirname(binary))
        images = os.path.join(os.path.dirname(binary), "Data", "images")
        tube = os.path.join(images, "Tube.bmp")
        with open(tube, "wb") as f:
            f.write(harness.bmp(2048, 2048, 24, b""))
            f.truncate(8 << 30)
        demo, wid = self.start_windowed(binary=binary)
        self.assertTrue(self.server.wait_drawing(wid, 30), "the frame loop runs")
        with open(f"/proc/{demo.proc.pid}/status") as f:
            peak_kib = int(re.search(r"VmHWM:\s+(\d+)", f.read()).group(1))
        self.server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 20)
        self.assertEqual(demo.wait(10), 0)
        self.assertEqual(demo.stderr(), "")
        # The image and its three textures take some 100 MiB; the file alone would take 8 GiB.
        self.assertLess(peak_kib, 1 << 20, "peak resident memory, KiB")


class LowMemory(DemoTestCase):
    """54-byte BMPs that claim 16384 x 16384 or 4096 x 4096 at 32 bits (so they are read,
    zero-filled) under an address-space limit, as a container or a small machine sets one: the
    image is refused with one line whether the reader, the halving of an image past the largest
    side uploaded, or the GL runs out of memory, and the demo runs on with a white tube."""

    def address_space_in_use(self):
        """The most address space the demo has held (kiB) in a second of frames with its own
        images: the driver's share differs (about 0.45 GiB for softpipe, 0.6 GiB for llvmpipe,
        1.2 GiB for zink on lavapipe), so the limits below are set above it."""
        demo, wid = self.start_windowed()
        self.assertTrue(self.server.wait_drawing(wid, 30), "the frame loop runs")
        time.sleep(1.0)
        with open(f"/proc/{demo.proc.pid}/status") as f:
            (peak,) = [int(line.split()[1]) for line in f if line.startswith("VmPeak:")]
        self.server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 20)
        self.assertEqual(demo.wait(10), 0)
        self.server.wait_gone(harness.CAPTION)
        return peak

    def test_an_image_that_does_not_fit_is_refused_and_the_demo_runs_on(self):
        with open(self.binary, "rb") as f:
            if b"__asan_init" in f.read():
                self.skipTest("AddressSanitizer cannot run under an address-space limit")
        binary = harness.copy_of_program(self.binary, helpers=(), images=("background.bmp",))
        self.addCleanup(shutil.rmtree, os.path.dirname(binary))
        images = os.path.join(os.path.dirname(binary), "Data", "images")
        tube = images + "/Tube.bmp"

        def lines(side, *which):
            said = {"refused": f"vermicor: {tube}: not enough memory for a {side} x {side} image",
                    "truncated": f"vermicor: {tube}: truncated: 0 of {side * side * 4} bytes of "
                                 "pixel data"}
            return [said[w] for w in which]

        in_use = self.address_space_in_use()
        mib = 1024  # kiB
        cases = [  # (the image's side, the limit above the demo's own use, what it says)
            # The reader cannot have the 1 GiB pixel buffer.
            (16384, 512 * mib, lines(16384, "refused")),
            # The reader can; the halving (a quarter of that again) cannot.
            (16384, 1152 * mib, lines(16384, "truncated", "refused")),
            # The reader can have 64 MiB; the GL's three textures and mipmaps (over 200 MiB) not.
            (4096, 160 * mib, lines(4096, "truncated", "refused")),
        ]
        for side, above, expected in cases:
            kib = in_use + above
            with self.subTest(side=side, address_space_kib=kib):
                with open(tube, "wb") as f:
                    f.write(harness.bmp(side, side, 32, b""))
                refused = expected[-1]
                demo = self.start(binary=binary, address_space=kib * 1024)
                self.answer("Start FullScreen?", "Escape")
                wid = self.server.wait_window(harness.CAPTION, 30)
                self.assertTrue(wait_for(lambda: refused in demo.stderr(), 30), demo.stderr())
                self.assertTrue(self.server.wait_drawing(wid, 30), "the frame loop runs")
                shot = self.server.screenshot(wid)
                centre = shot.crop((shot.width // 3, 0, 2 * shot.width // 3, shot.height))
                white = sum(1 for p in centre.getdata() if min(p) > 230)
                self.assertGreater(white / (centre.width * centre.height), 0.1, "a white tube")
                self.server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 20)
                self.assertEqual(demo.wait(10), 0)
                self.assertEqual(demo.lines(), expected)
                self.server.wait_gone(harness.CAPTION)


if __name__ == "__main__":
    harness.require("Xvfb", "xdotool", "xwininfo", "import")
    Scene.binary = BadImages.binary = LongFile.binary = LowMemory.binary = sys.argv.pop(1)
    unittest.main(verbosity=2)
