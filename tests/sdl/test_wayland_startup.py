"""The Wayland compositor killed while the demo starts, a few hundred times, on two CPUs that
busy loops keep loaded (a small CI machine): SDL's Wayland start is where the compositor's end
is hardest to notice, and where libdecor's teardown faults. Every run must end within 2 s with
the one line that names the lost connection and status 1.
Usage: test_wayland_startup.py PATH_TO_VERMICOR"""

import os
import random
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import Demo, Weston, XServer, wait_for  # noqa: E402

BINARY = None
RUNS = 200
LINE = f'vermicor: display: connection to "{Weston.SOCKET}" lost'
# The start-up question, on stderr as no zenity can show it, when the compositor goes later.
QUESTION = "vermicor: Start FullScreen?: Would You Like To Run In Fullscreen Mode?"
# What a sanitizer or a crash writes instead of, or beside, the line.
CRASH = re.compile(r"Sanitizer|runtime error:|Segmentation fault")


def threads_waiting(pid):
    """The kernel function each of a process's threads waits in (its wchan)."""
    waits = []
    for task in sorted(os.listdir(f"/proc/{pid}/task")):
        try:
            with open(f"/proc/{pid}/task/{task}/wchan") as f:
                waits.append(f.read() or "running")
        except OSError:
            pass
    return waits


class StartUp(harness.TestCase):
    timeout = 300  # a few hundred start-ups on two busy CPUs
    def setUp(self):
        # This process and all it starts share two CPUs with two busy loops.
        cpus = set(sorted(os.sched_getaffinity(0))[:2])
        before = os.sched_getaffinity(0)
        os.sched_setaffinity(0, cpus)
        self.addCleanup(os.sched_setaffinity, 0, before)
        for _ in cpus:
            loop = subprocess.Popen(["sh", "-c", "while :; do :; done"])
            self.addCleanup(loop.wait)
            self.addCleanup(loop.kill)
        self.x = XServer(width=800, height=600)  # every Weston nests in this one
        self.addCleanup(self.x.stop)

    def run_once(self, delay):
        """Kills Weston `delay` seconds after the demo's first request to it; returns what went
        wrong, or None."""
        weston = Weston(x=self.x)
        demo = Demo(None, BINARY, weston.env(debug=True))
        try:
            if not wait_for(lambda: "get_registry" in demo.stderr(), 10, step=0.005):
                return "never connected"
            time.sleep(delay)
            weston.kill()
            try:
                status = demo.proc.wait(2.0)
            except subprocess.TimeoutExpired:
                # Where each thread waits, and whether it ends at all (slow, or hung).
                waits = threads_waiting(demo.proc.pid)
                try:
                    later = f"ended {demo.proc.wait(8.0)} later"
                except subprocess.TimeoutExpired:
                    later = "hung"
                return (f"still running 2 s after the compositor died ({later}; threads in "
                        f"{waits}): ...{demo.stderr()[-1500:]}")
            trace = demo.stderr()
            # The trace's lines are written piecemeal by the other thread, so the line may
            # stand inside one of them.
            lines = [line for line in re.findall(r"vermicor: [^\n]*", trace) if line != QUESTION]
            if status != 1 or lines != [LINE] or CRASH.search(trace):
                return f"status {status}, lines {lines}: ...{trace[-1500:]}"
            return None
        finally:
            demo.stop()
            weston.stop()

    def test_every_run_ends_with_the_line_and_status_one(self):
        seed = int(time.time())
        rng = random.Random(seed)
        failures = []
        for run in range(RUNS):
            delay = rng.uniform(0.0, 0.2)
            wrong = self.run_once(delay)
            if wrong:
                failures.append(f"run {run}, killed {delay:.3f} s after connecting: {wrong}")
        self.assertEqual(failures, [], f"seed {seed}")


if __name__ == "__main__":
    harness.skip_under_emulator("the start-up runs are the native build's (same code on every "
                                "CPU; the emulator changes when the compositor is reached)")
    harness.require("weston", "Xvfb")
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
