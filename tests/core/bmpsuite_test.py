"""The BMP Suite through the program's BMP decoder (the decode_image tool): every good file (g/)
and every questionable one (q/) decodes to the pixels recorded in bmpsuite_expected.txt, or is
refused with a reason where that table says so; every bad one (b/, x/) is refused or read, never
a crash. Exit 77 (skipped) without the suite.

The table's pixels came from Pillow and ImageMagick, each row saying which one and why. Those two
are run again as information only: a Debian update that changes how they read a file (as
ImageMagick's 6.9.11.60+dfsg-1.6+deb12u17 did for the cut RLE files) is printed, never a failure.
Usage: bmpsuite_test.py DECODE_IMAGE BMPSUITE_DIR"""

import hashlib
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import EMULATOR  # noqa: E402

DECODER, SUITE = sys.argv.pop(1), sys.argv.pop(1)
EXPECTED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bmpsuite_expected.txt")


def digest(width, height, rgb):
    """A decoding as the table writes it: "WxH:" and 16 hex digits of the pixels' SHA-256."""
    return f"{width}x{height}:{hashlib.sha256(rgb).hexdigest()[:16]}"


def ours(path):
    """The table's form of the program's decoding, "refused", and the decoder's reason."""
    result = subprocess.run([*EMULATOR, DECODER, "bmp", path], capture_output=True, timeout=60)
    if result.returncode != 0:
        raise AssertionError(f"decoder died on {path} ({result.returncode}): "
                             + result.stderr.decode(errors="replace")[-3000:])
    head, _, rest = result.stdout.partition(b"\n")
    words = head.decode().split(" ", 1)
    if words[0] == "image":
        w, h = map(int, words[1].split())
        return digest(w, h, rest), ""
    return words[0], words[1] if len(words) > 1 else ""


def pillow(path):
    try:
        from PIL import Image
        with Image.open(path) as img:
            rgb = img.convert("RGB")
            return digest(rgb.width, rgb.height, rgb.tobytes())
    except Exception:  # no Pillow, or Pillow refuses the file
        return None


def imagemagick(path):
    if not shutil.which("convert-im6.q16"):
        return None
    w_h = subprocess.run(["identify-im6.q16", "-format", "%w %h", path + "[0]"],
                         capture_output=True, text=True)
    rgb = subprocess.run(["convert-im6.q16", path + "[0]", "-depth", "8", "rgb:-"],
                         capture_output=True)
    # ImageMagick reads a truncated file as far as it goes, and exits 1 with a warning.
    try:
        w, h = map(int, w_h.stdout.split())
    except ValueError:
        return None
    return digest(w, h, rgb.stdout) if len(rgb.stdout) == w * h * 3 else None


def recorded():
    """{"g/name.bmp": (expected, reference)} from the table."""
    table = {}
    with open(EXPECTED) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, expected, reference = line.split(None, 3)[:3]
                table[name] = (expected, reference)
    return table


def files(folder):
    d = os.path.join(SUITE, folder)
    return sorted(f"{folder}/{f}" for f in os.listdir(d) if f.endswith(".bmp"))


def tell_where_references_moved(name, expected, reference):
    """Prints, for information, where Pillow or ImageMagick no longer read a file as the row
    that names them says."""
    for tool, read, named in (("Pillow", pillow, ("both", "Pillow")),
                              ("ImageMagick", imagemagick, ("both", "ImageMagick"))):
        if reference in named:
            now = read(os.path.join(SUITE, name))
            if now != expected:
                print(f"info: {name}: {tool} now reads {now or 'nothing'}, the table {expected}",
                      file=sys.stderr)


class BmpSuite(unittest.TestCase):
    def test_good_and_questionable_files_decode_as_recorded(self):
        table = recorded()
        names = files("g") + files("q")
        self.assertEqual(sorted(set(table) - set(names)), [], "rows for files the suite lacks")
        for name in names:
            with self.subTest(file=name):
                self.assertIn(name, table, "no recorded reading: add a row")
                expected, reference = table[name]
                got, why = ours(os.path.join(SUITE, name))
                self.assertEqual(got, expected, f"decoded, but not as recorded ({reference})")
                if got == "refused":
                    self.assertTrue(name.startswith("q/"), "a good file is never refused")
                    self.assertTrue(why, "a refusal gives its reason")
                tell_where_references_moved(name, expected, reference)

    def test_bad_files_never_crash(self):
        for name in files("b") + files("x"):
            with self.subTest(file=name):
                got = ours(os.path.join(SUITE, name))[0]  # a decoder that died has failed
                self.assertTrue(got == "refused" or ":" in got, got)


if __name__ == "__main__":
    if not os.path.isdir(SUITE):
        # Skipped, not passed: say so where nobody can miss it.
        print(f"\n*** SKIPPED: the BMP Suite conformance run needs the suite at {SUITE}\n"
              f"*** (configure with -DBMPSUITE=/path/to/bmpsuite to use another copy)\n",
              file=sys.stderr)
        sys.exit(77)
    unittest.main(verbosity=2)
