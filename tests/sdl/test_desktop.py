"""The program among other windows, under Xorg with the dummy driver and openbox: another
window (xmessage) that takes the focus from the fullscreen demo gives the desktop mode back and
minimises the demo, and bringing the demo back makes it fullscreen and running again; windowed,
the focus going elsewhere changes nothing; a minimised demo waits instead of drawing (its CPU
time over a few seconds) and draws again when restored; and every window of the program, its
message boxes too, names the program's class and process and offers its icon in every size, for
task bars and docks. Skipped (77) where Xorg cannot be started as root.
Usage: test_desktop.py PATH_TO_VERMICOR"""

import os
import re
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import CAPTION, DESKTOP, FULLSCREEN, DemoTestCase, XorgServer, wait_for  # noqa: E402

# The share of one CPU a demo that draws nothing may use: a wait for events costs next to
# nothing, a drawing demo several whole CPUs (llvmpipe's threads).
IDLE_CPU = 0.05


def cpu_seconds(pid):
    """User and system time of a process and all its threads so far, from /proc."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_share(pid, seconds=3.0):
    start = cpu_seconds(pid)
    time.sleep(seconds)
    return (cpu_seconds(pid) - start) / seconds


def ancestors(pid):
    """The process and its parents, up to init."""
    chain = [pid]
    while pid > 1:
        with open(f"/proc/{pid}/stat") as f:
            pid = int(f.read().rsplit(")", 1)[1].split()[1])
        chain.append(pid)
    return chain


class Desktop(DemoTestCase):
    server_class = XorgServer

    def wm_state(self, wid):
        out = self.server.run("xprop", "-id", wid, "WM_STATE", check=False).stdout
        return out.split("window state:")[1].split()[0] if "window state:" in out else None

    def identity(self, wid):
        """A window's class, its process and that process's parents (read while the window is
        there), and its icon sizes, as a task bar reads them."""
        out = self.server.run("xprop", "-len", "10000000", "-id", wid, "WM_CLASS", "_NET_WM_PID",
                              "_NET_WM_ICON", check=False).stdout
        wm_class = re.search(r"^WM_CLASS\(STRING\) = (.*)$", out, re.M)
        pid = re.search(r"^_NET_WM_PID\(CARDINAL\) = (\d+)$", out, re.M)
        return (wm_class and wm_class.group(1), pid and ancestors(int(pid.group(1))),
                [int(n) for n, m in re.findall(r"Icon \((\d+) x (\d+)\)", out) if n == m])

    def other_window(self):
        """An ordinary client of the same desktop, which a person would click on."""
        other = subprocess.Popen(["xmessage", "another program"], env=self.server.env(),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(other.wait)
        self.addCleanup(other.kill)
        return self.server.wait_window("xmessage")

    def activate(self, wid):
        self.server.run("xdotool", "windowactivate", wid, check=False)

    def start_fullscreen(self):
        demo = self.start()
        self.answer("Start FullScreen?", "Return")
        wid = self.server.wait_window(CAPTION)
        self.assert_fullscreen(wid)
        # A person takes the focus elsewhere once the demo is running; SDL puts off focus
        # changes just after a mode change (and drops those undone meanwhile).
        self.assertTrue(wait_for(lambda: self.server.run(
            "xdotool", "getactivewindow", check=False).stdout.strip() == str(int(wid, 16)), 5))
        self.assert_running(demo, wid)
        return demo, wid

    def assert_fullscreen(self, wid):
        self.assertTrue(wait_for(lambda: self.server.screen_size() == FULLSCREEN, 10),
                        f"the server is at {self.server.screen_size()}")
        self.assertTrue(wait_for(lambda: self.server.geometry(wid) == (0, 0) + FULLSCREEN, 5),
                        f"the window is at {self.server.geometry(wid)}")

    def assert_running(self, demo, wid):
        self.assertIsNone(demo.proc.poll(), demo.stderr())
        self.server.wait_window(CAPTION)  # mapped again
        self.assertTrue(self.server.wait_drawing(wid), "the picture does not move")

    def test_focus_lost_in_fullscreen_gives_the_desktop_back_until_the_demo_is_back(self):
        other = self.other_window()
        demo, wid = self.start_fullscreen()
        for round in range(2):
            with self.subTest(round=round):
                self.activate(other)
                self.assertTrue(wait_for(lambda: self.server.screen_size() == DESKTOP, 10),
                                f"the server stayed at {self.server.screen_size()}")
                self.assertTrue(wait_for(lambda: self.wm_state(wid) == "Iconic", 5),
                                f"the window is {self.wm_state(wid)}")
                self.activate(wid)
                self.assertTrue(wait_for(lambda: self.wm_state(wid) == "Normal", 5))
                self.assert_fullscreen(wid)
                self.assert_running(demo, wid)
        self.server.key(wid, "Escape")
        self.assertEqual(demo.wait(10), 0)
        self.assertEqual(self.server.screen_size(), DESKTOP)

    def test_focus_lost_while_windowed_changes_nothing(self):
        other = self.other_window()
        demo, wid = self.start_windowed()
        before = self.server.geometry(wid)
        self.activate(other)
        self.assertTrue(wait_for(lambda: "xmessage" in self.server.run(
            "xdotool", "getactivewindow", "getwindowname", check=False).stdout, 5))
        time.sleep(1.0)  # time for a wrong reaction to the loss to show
        self.assertEqual(self.wm_state(wid), "Normal")
        self.assertEqual(self.server.geometry(wid), before)
        self.assertEqual(self.server.screen_size(), DESKTOP)
        self.assert_running(demo, wid)

    def test_a_minimised_demo_waits_and_draws_again_when_restored(self):
        # How it was started, and what ends the wait: the window brought back, or SIGTERM (a
        # close request must not wait for the window to be shown).
        for start, then in (("windowed", "restore"), ("fullscreen", "restore"),
                            ("fullscreen", "SIGTERM")):
            with self.subTest(start=start, then=then):
                demo, wid = self.start_windowed() if start == "windowed" else (
                    self.start_fullscreen())
                before = self.server.geometry(wid)
                self.server.run("xdotool", "windowminimize", wid)
                self.assertTrue(wait_for(lambda: self.wm_state(wid) == "Iconic", 5))
                time.sleep(0.5)  # the last frame under way when the state changed
                share = cpu_share(demo.proc.pid)
                self.assertLess(share, IDLE_CPU, f"minimised, it uses {share:.0%} of a CPU")
                if then == "SIGTERM":
                    demo.proc.send_signal(signal.SIGTERM)
                    self.assertEqual(demo.wait(5), 0)
                    self.assertEqual(self.server.screen_size(), DESKTOP)
                    continue
                self.activate(wid)
                self.assertTrue(wait_for(lambda: self.wm_state(wid) == "Normal", 5))
                if start == "fullscreen":
                    self.assert_fullscreen(wid)
                # Back where it was (openbox slides a window back from its icon).
                self.assertTrue(wait_for(lambda: self.server.geometry(wid) == before, 5),
                                f"the window is at {self.server.geometry(wid)}, not {before}")
                self.assert_running(demo, wid)
                self.server.key(wid, "Escape")
                self.assertEqual(demo.wait(10), 0)
                self.assertEqual(self.server.screen_size(), DESKTOP)

    def test_every_window_says_whose_it_is_and_offers_the_icon_in_every_size(self):
        demo = self.start()
        # The question is drawn by another process; it is still the program's.
        found = {"the question": self.identity(self.server.wait_window("Start FullScreen?"))}
        self.answer("Start FullScreen?", "Escape")
        found["the window"] = self.identity(self.server.wait_window(CAPTION))
        for window, (wm_class, processes, sizes) in found.items():
            with self.subTest(window=window):
                self.assertEqual(wm_class, '"vermicor", "vermicor"')
                self.assertIn(demo.proc.pid, processes or [])
                self.assertEqual(sizes, [16, 32, 48, 64, 128, 256])


if __name__ == "__main__":
    harness.skip_under_emulator("the focus and minimise runs are the native build's (same code "
                                "on every CPU)")
    harness.skip_without_xorg()
    harness.require("Xorg", "openbox", "xrandr", "xdotool", "xwininfo", "xprop", "xmessage")
    Desktop.binary = sys.argv.pop(1)
    unittest.main(verbosity=2)
