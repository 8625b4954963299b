"""The real program's command line: --help and --version answer on stdout with status 0, an
unknown option or an operand gets one line on stderr and status 2, and none of them opens a
display: not without one, and not when an X and a Wayland display are there to be opened.
Without arguments the program goes on to open its display as ever.
--version names the commit the program is built from: the source tree's HEAD when it is a clone.
Usage: test_command_line.py PATH_TO_VERMICOR VERSION SOURCE_DIR"""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import EMULATOR, DisplayTrap, TestCase  # noqa: E402

BINARY = VERSION = None
COMMIT = "[0-9a-f]{40}(-dirty)?"  # the commit the build is from, when the tree is not a clone
NO_DISPLAY = "vermicor: display: no display to open (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"


def answers():
    """(arguments, status, stdout as a regular expression, stderr) of each command line that
    is answered without a display."""
    return (
        (["--help"], 0, r"Usage: vermicor \[--help \| --version\]\n(.*\n)*Options:\n"
         r"  --help +\S.*\n  --version +\S.*\n\nScreen-saver options.*\n  --root +\S.*\n.*\n"
         r"  --window-id ID +\S.*\n  --delay USEC +\S.*\n  --speed FACTOR +\S.*\n"
         r"  --fps +\S.*\n  --wireframe +\S.*\n  --seed N +\S.*\n.*\n.*one dash.*\n.*\n"
         r"\nKeys:\n  F1 .*\n  W, T .*\n  Escape .*\n\Z", ""),
        # One dash, as xscreensaver's hacks take their options.
        (["-help"], 0, r"Usage: vermicor ", ""),
        (["-version"], 0, rf"vermicor {re.escape(VERSION)} ", ""),
        (["--version"], 0, rf"vermicor {re.escape(VERSION)} \(commit {COMMIT}\)\n\Z", ""),
        (["--x"], 2, r"\Z", "vermicor: --x: unknown option; try --help\n"),
        (["-x"], 2, r"\Z", "vermicor: -x: unknown option; try --help\n"),
        (["--help=all"], 2, r"\Z", "vermicor: --help=all: unknown option; try --help\n"),
        (["Tube.bmp"], 2, r"\Z", "vermicor: Tube.bmp: unexpected argument; try --help\n"),
        (["--", "--help"], 2, r"\Z", "vermicor: --help: unexpected argument; try --help\n"),
        # The first argument that answers ends the command line, as getopt's programs do.
        (["--version", "--x"], 0, rf"vermicor {re.escape(VERSION)} \(commit {COMMIT}\)\n\Z", ""),
        (["--x", "--version"], 2, r"\Z", "vermicor: --x: unknown option; try --help\n"),
        # The saver's window id: decimal or 0x hex, and never 0.
        (["--window-id"], 2, r"\Z", "vermicor: --window-id: needs a window id; try --help\n"),
        (["--window-id", "0x"], 2, r"\Z",
         'vermicor: --window-id: "0x" is not a window id; try --help\n'),
        (["--window-id=12a"], 2, r"\Z",
         'vermicor: --window-id: "12a" is not a window id; try --help\n'),
        (["--root", "--window-id", "0"], 2, r"\Z",
         'vermicor: --window-id: "0" is not a window id; try --help\n'),
        (["--root", "--help"], 0, r"Usage: vermicor ", ""),
        (["-window-id", "0"], 2, r"\Z", 'vermicor: -window-id: "0" is not a window id; try --help\n'),
        # The saver's settings: each bad value one line, each only with a saver's target.
        *((["--root", *args], 2, r"\Z", f"vermicor: {line}; try --help\n") for args, line in (
            (["--delay"], "--delay: needs a number of microseconds"),
            (["-delay", "x"], '-delay: "x" is not a number of microseconds from 0 to 10000000'),
            (["--delay=-1"], '--delay: "-1" is not a number of microseconds from 0 to 10000000'),
            (["--delay", "10000001"],
             '--delay: "10000001" is not a number of microseconds from 0 to 10000000'),
            (["--delay", "1e3"], '--delay: "1e3" is not a number of microseconds from 0 to 10000000'),
            (["--speed", "0"], '--speed: "0" is not a factor from 0.01 to 100'),
            (["-speed", "nan"], '-speed: "nan" is not a factor from 0.01 to 100'),
            (["--speed=100.5"], '--speed: "100.5" is not a factor from 0.01 to 100'),
            (["--speed", "1,5"], '--speed: "1,5" is not a factor from 0.01 to 100'),
            (["--speed"], "--speed: needs a factor"),
            (["--seed", "-3"], '--seed: "-3" is not a whole number'),
            (["--fps=yes"], "--fps=yes: unknown option"),
            (["-no-fps"], "-no-fps: unknown option"))),
        (["--fps"], 2, r"\Z",
         "vermicor: --fps: a screen saver's setting, with --root or --window-id; try --help\n"),
        (["-wireframe", "--delay", "0"], 2, r"\Z",
         "vermicor: -wireframe: a screen saver's setting, with --root or --window-id; "
         "try --help\n"),
    )


def run(args, env):
    return subprocess.run([*EMULATOR, BINARY, *args], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=20)


class CommandLine(TestCase):
    def check(self, env, cases):
        for args, status, out, err in cases:
            with self.subTest(args=args):
                result = run(args, env)
                self.assertEqual((result.returncode, result.stderr), (status, err))
                self.assertRegex(result.stdout, "^" + out)

    def test_answers_without_a_display(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.check(env, answers())

    def test_answers_open_neither_display_that_is_there(self):
        trap = DisplayTrap()
        self.addCleanup(trap.close)
        for args, status, out, err in answers():
            with self.subTest(args=args):
                result = run(args, dict(os.environ, **trap.env))
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(trap.connections(), [])

    def test_without_arguments_or_after_a_lone_double_dash_the_program_opens_its_display(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.check(env, (([], 1, r"\Z", NO_DISPLAY), (["--"], 1, r"\Z", NO_DISPLAY)))

    def test_a_savers_settings_as_its_hosts_write_them_are_taken(self):
        # Taken, the program goes on to open its display (none here).
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        lines = (["--root", "--delay", "0", "--speed", "10.0", "--wireframe", "--fps"],
                 ["-root", "-delay", "100000", "-speed", "0.1", "-fps", "-wireframe"],
                 ["--delay=10000000", "--speed=100", "--seed=18446744073709551615", "--root"],
                 ["--root", "--speed", "2.5", "--delay", "20000", "--window-id", "0x200E22"])
        self.check(env, [(args, 1, r"\Z", NO_DISPLAY) for args in lines])


if __name__ == "__main__":
    BINARY, VERSION, source = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    del sys.argv[1:4]
    head = subprocess.run(["git", "-C", source, "rev-parse", "HEAD"], capture_output=True,
                          text=True)
    if head.returncode == 0 and os.path.exists(os.path.join(source, ".git")):
        COMMIT = head.stdout.strip() + "(-dirty)?"
    unittest.main(verbosity=2)
