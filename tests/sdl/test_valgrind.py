"""valgrind memcheck of a short real run under Xvfb: start, a few frames, one F1 (refused by
Xvfb's single mode, answered Yes), Escape. No invalid read or write and no use of uninitialised
values with a frame of the program's own code on its stack. Errors wholly inside Mesa, SDL or
the X libraries are counted and reported, not failed.
Usage: test_valgrind.py PATH_TO_VERMICOR SOURCE_DIR"""

import os
import re
import shlex
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import CAPTION, DemoTestCase  # noqa: E402

SOURCE = None
KINDS = ("Invalid read", "Invalid write", "Invalid free", "uninitialised", "Mismatched free",
         "Source and destination overlap")


class Memcheck(DemoTestCase):
    timeout = 180  # the program under valgrind
    def test_a_short_run_has_no_memory_errors_in_the_program(self):
        log = tempfile.NamedTemporaryFile(prefix="memcheck-", suffix=".log", delete=False).name
        self.addCleanup(os.unlink, log)
        wrapper = tempfile.NamedTemporaryFile("w", prefix="vg-", suffix=".sh", delete=False)
        wrapper.write(f"#!/bin/sh\nexec valgrind --tool=memcheck --track-origins=yes "
                      f"--num-callers=40 --log-file={shlex.quote(log)} "
                      f"{shlex.quote(self.binary)}\n")
        wrapper.close()
        os.chmod(wrapper.name, 0o755)
        self.addCleanup(os.unlink, wrapper.name)

        demo = self.start(env={"LP_NUM_THREADS": "0"}, binary=wrapper.name)
        self.server.key(self.server.wait_window("Start FullScreen?", 120), "Escape", hold=1.0)
        # Under valgrind a frame takes long (seconds, on a busy machine): hold each key until
        # the program has acted on it.
        wid = self.server.wait_window(CAPTION, 120)
        self.assertTrue(self.server.wait_drawing(wid, 120))
        self.server.hold(wid, "F1", lambda: self.server.windows().get("Zuvo GL"), 120)
        self.server.key(self.server.wait_window("Zuvo GL", 120), "Return", hold=1.0)
        wid = self.server.wait_window(CAPTION, 120)
        self.assertTrue(self.server.wait_drawing(wid, 120))
        self.server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 120)
        self.assertEqual(demo.wait(120), 0)

        with open(log) as f:
            text = f.read()
        blocks = re.split(r"\n==\d+== \n", text)
        errors = [b for b in blocks if any(k in b.split("\n", 1)[0] for k in KINDS)]
        ours = [b for b in errors if SOURCE in b]
        summary = re.search(r"ERROR SUMMARY: .*", text)
        print(summary.group(0) if summary else "no summary",
              f"; {len(ours)} with the program's code on the stack")
        self.assertEqual(ours, [], "\n\n".join(ours[:3]))


if __name__ == "__main__":
    harness.skip_under_emulator("valgrind runs programs for this machine's CPU only")
    harness.require("valgrind", "Xvfb", "xdotool")
    Memcheck.binary, SOURCE = sys.argv.pop(1), os.path.realpath(sys.argv.pop(1)) + "/src/"
    unittest.main(verbosity=2)
