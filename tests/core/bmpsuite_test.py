"""The BMP Suite through the program's BMP decoder (the decode_image tool), against Pillow:
every good file (g/) decodes to Pillow's pixels; every questionable one (q/) decodes as Pillow
does, or is refused with a reason, or (where Pillow refuses it too) is read without a crash;
every bad one (b/, x/) is refused or read, never a crash. Exit 77 (skipped) without the suite.

Debian 12's Pillow (9.4) refuses some valid bit-field layouts and mis-decodes RLE4 and RLE
deltas; where it refuses a file or disagrees with ImageMagick, ImageMagick's decoding is the
reference instead.
Usage: bmpsuite_test.py DECODE_IMAGE BMPSUITE_DIR"""

import os
import subprocess
import sys
import unittest

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import EMULATOR  # noqa: E402

DECODER, SUITE = sys.argv.pop(1), sys.argv.pop(1)


def ours(path):
    """('image', w, h, rgb bytes top row first) or (outcome, reason)."""
    result = subprocess.run([*EMULATOR, DECODER, "bmp", path], capture_output=True, timeout=60)
    if result.returncode != 0:
        raise AssertionError(f"decoder died on {path} ({result.returncode}): "
                             + result.stderr.decode(errors="replace")[-3000:])
    head, _, rest = result.stdout.partition(b"\n")
    words = head.decode().split(" ", 1)
    if words[0] == "image":
        w, h = map(int, words[1].split())
        return ("image", w, h, rest)
    return (words[0], words[1] if len(words) > 1 else "")


def pillow(path):
    try:
        with Image.open(path) as img:
            rgb = img.convert("RGB")
            return (rgb.width, rgb.height, rgb.tobytes())
    except Exception:  # Pillow refuses the file
        return None


def imagemagick(path):
    w_h = subprocess.run(["identify-im6.q16", "-format", "%w %h", path + "[0]"],
                         capture_output=True, text=True)
    rgb = subprocess.run(["convert-im6.q16", path + "[0]", "-depth", "8", "rgb:-"],
                         capture_output=True)
    # ImageMagick reads a truncated file as far as it goes, and exits 1 with a warning.
    try:
        w, h = map(int, w_h.stdout.split())
    except ValueError:
        return None
    return (w, h, rgb.stdout) if len(rgb.stdout) == w * h * 3 else None


def references(path, when_pillow_refuses=True):
    """The decodings a result may match: Pillow's, and ImageMagick's where the two differ or
    (when asked) where Pillow refuses the file."""
    first = pillow(path)
    if first is None and not when_pillow_refuses:
        return []
    second = imagemagick(path)
    if first is not None and (second is None or second == first):
        return [first]
    return [r for r in (first, second) if r is not None]


def matches(got, refs):
    return any(got[1:3] == r[:2] and got[3] == r[2] for r in refs)


def files(folder):
    d = os.path.join(SUITE, folder)
    return sorted(os.path.join(d, f) for f in os.listdir(d) if f.endswith(".bmp"))


class BmpSuite(unittest.TestCase):
    def test_good_files_decode_like_pillow(self):
        for path in files("g"):
            with self.subTest(file=os.path.basename(path)):
                got, refs = ours(path), references(path)
                self.assertEqual(got[0], "image", got)
                self.assertTrue(refs, "no reference decoding")
                self.assertTrue(matches(got, refs), "pixels differ from the reference")

    def test_questionable_files_decode_like_pillow_or_are_refused(self):
        for path in files("q"):
            with self.subTest(file=os.path.basename(path)):
                got, refs = ours(path), references(path, when_pillow_refuses=False)
                if got[0] == "image" and refs:
                    self.assertTrue(matches(got, refs), "decoded, but not as the reference")
                elif got[0] != "image":
                    self.assertEqual(got[0], "refused")
                    self.assertTrue(got[1], "a refusal gives its reason")

    def test_bad_files_never_crash(self):
        for path in files("b") + files("x"):
            with self.subTest(file=os.path.basename(path)):
                self.assertIn(ours(path)[0], ("image", "refused"))


if __name__ == "__main__":
    if not os.path.isdir(SUITE):
        # Skipped, not passed: say so where nobody can miss it.
        print(f"\n*** SKIPPED: the BMP Suite conformance run needs the suite at {SUITE}\n"
              f"*** (configure with -DBMPSUITE=/path/to/bmpsuite to use another copy)\n",
              file=sys.stderr)
        sys.exit(77)
    unittest.main(verbosity=2)
