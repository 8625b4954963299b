"""The program as a screen saver on X11, against the real xscreensaver daemon (run as an
ordinary user, as it insists) on Xvfb: activated, its window shows the moving scene and the
cursor stays the daemon's blank one; deactivated (SIGTERM, then the window destroyed at once),
the hack is gone within a second with status 0 and the daemon's log holds no X error. In a window of the test's own (--window-id, as a
settings preview): the picture follows the window's size, a SIGTERM at any moment or the
window's destruction ends it with status 0 and nothing on stderr, a failure is one line and
status 1 (never a box), and its first frame is the demo's own first frame in a window of that
size at --seed 0, and each start begins at another moment (one a seed keeps). The settings its
xscreensaver dialog offers (the config XML's sliders and boxes) give the command lines the dialog
writes and the daemon runs: each is taken, and Wireframe and Show frame rate show in the
picture; the real dialog's preview runs them. A saver only draws: no session-bus client, no
dbus-launch. With two monitors (Xorg's dummy driver, root
only: the `Monitors` tests) the daemon starts one hack for each, and each draws its monitor.
Usage: test_saver.py PATH_TO_VERMICOR [TEST ...]"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import (Demo, DemoTestCase, HostWindow, XorgServer, XServer,  # noqa: E402
                     Xscreensaver, assert_scene, cursor_pixels, dark_fraction, difference, fps_box,
                     require,
                     skip_under_emulator, skip_without_xorg, wait_for)

BINARY = None
CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "platform",
                      "sdl", "packaging", "vermicor.xml")


def dialog_settings():
    """What xscreensaver's settings dialog makes of the config XML: the hack's base command
    line, and for each of its widgets the arguments it writes for a setting other than the
    default (a slider at either end, a box ticked); `--fps`'s and `--wireframe`'s boxes by
    their labels."""
    root = ElementTree.parse(CONFIG).getroot()
    base = root.find("command").get("arg").split()
    changes = {}
    for number in root.iter("number"):
        for end in ("low", "high"):
            changes[f"{number.get('_label')} {end}"] = number.get("arg").replace(
                "%", number.get(end)).split()
    for box in root.iter("boolean"):
        changes[box.get("_label")] = box.get("arg-set").split()
    return base, changes


def alive(pid):
    """Whether the process runs (a zombie that its parent has not reaped yet has ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError):  # gone before, or while, it was read
        return False


def catches_term(pid):
    """Whether the process has its SIGTERM handler in place (SigCgt in /proc)."""
    try:
        with open(f"/proc/{pid}/status") as f:
            caught = next(l for l in f if l.startswith("SigCgt:")).split()[1]
        return bool(int(caught, 16) & (1 << (signal.SIGTERM - 1)))
    except (FileNotFoundError, ProcessLookupError, StopIteration):
        return False


class SaverTestCase(DemoTestCase):
    def daemon(self):
        saver = Xscreensaver(self.server, [BINARY, "--root"])
        self.addCleanup(saver.stop)
        return saver

    def assert_ended_quietly(self, saver, pids):
        """The daemon's hacks gone within a second of deactivate(), each reported as ended with
        status 0, with no X error (nor any line of the program's) in the log."""
        saver.deactivate()
        # The daemon hands the deactivation to xscreensaver-gfx, which sends the SIGTERM: seen
        # to take 3 s after the daemon's own line. The hack's second counts from that kill.
        for pid in pids:
            self.assertTrue(wait_for(lambda: re.search(rf"killing pid {pid} ", saver.log()),
                                     15, 0.02), saver.log())
        self.assertTrue(wait_for(lambda: not any(alive(p) for p in pids), 1.0, 0.02),
                        "the hack outlived its SIGTERM by a second")
        ended = lambda: all(re.search(rf"child pid {p} \(.*\) (exited|terminated)", saver.log())
                            for p in pids)
        self.assertTrue(wait_for(ended, 5), saver.log())
        log = saver.log()
        for pid in pids:
            self.assertRegex(log, rf"child pid {pid} \(.*\) exited .*with status 0\b")
        for bad in ("X Error", "BadWindow", "BadDrawable", "vermicor:", "crashed"):
            self.assertNotIn(bad, log)


class Daemon(SaverTestCase):
    def test_activated_it_draws_the_moving_scene_and_deactivated_it_ends_with_status_0(self):
        saver = self.daemon()
        pids = saver.activate()
        self.assertTrue(self.server.wait_drawing(None, 20), "the saver's picture does not move")
        assert_scene(self, self.server.screenshot())
        self.assertEqual(cursor_pixels(self.server), 0, "the daemon's blank cursor stays")
        self.assert_ended_quietly(saver, pids)


class Preview(SaverTestCase):
    def preview(self, width, height):
        window = HostWindow(self.server, width, height)
        self.addCleanup(window.close)
        demo = self.start(args=["--window-id", window.hex])
        return window, demo

    def test_the_picture_follows_the_window_and_ends_with_it(self):
        window, demo = self.preview(320, 240)
        self.assertTrue(self.server.wait_drawing(window.hex))
        assert_scene(self, self.server.screenshot(window.hex))
        window.resize(640, 400)
        # The new part of the window shows the scene too: the viewport followed.
        grown = lambda: self.server.screenshot(window.hex).crop((320, 240, 640, 400))
        self.assertTrue(wait_for(lambda: dark_fraction(grown()) < 0.05, 10, 0.2))
        assert_scene(self, self.server.screenshot(window.hex))
        # A preview's host may just destroy the window: that ends the saver, quietly.
        window.destroy()
        self.assertEqual(demo.wait(2), 0)
        self.assertEqual(demo.lines(), [])

    def test_sigterm_at_any_moment_ends_it_within_a_second_with_status_0(self):
        # While it starts (its handler in place, the window, GL and textures being set up), while
        # it draws, and after its window was destroyed (as xscreensaver does right after it).
        for moment in ("starting", "drawing", "window destroyed"):
            with self.subTest(moment=moment):
                window, demo = self.preview(160, 120)
                self.assertTrue(wait_for(lambda: catches_term(demo.proc.pid), 10, 0.001))
                if moment != "starting":
                    self.assertTrue(self.server.wait_drawing(window.hex))
                if moment == "window destroyed":
                    demo.proc.send_signal(signal.SIGTERM)
                    window.destroy()
                else:
                    demo.proc.send_signal(signal.SIGTERM)
                self.assertEqual(demo.wait(1.0), 0)
                self.assertEqual(demo.lines(), [])

    def test_a_failure_is_one_line_and_status_1_never_a_box(self):
        no_gl = XServer(glx=False)
        self.addCleanup(no_gl.stop)
        window = HostWindow(no_gl, 160, 120)
        self.addCleanup(window.close)
        cases = ((no_gl, ["--window-id", window.hex], {}, r"window: GLX is not supported"),
                 (self.server, ["--window-id", "0x1fffffff"], {},
                  r"--window-id: no window 0x1fffffff"),
                 (self.server, ["--root"], {"XSCREENSAVER_WINDOW": "0xzz"},
                  r'XSCREENSAVER_WINDOW: "0xzz" is not a window id'))
        for server, args, env, line in cases:
            with self.subTest(args=args, env=env):
                demo = Demo(server, BINARY, env=env, args=args)
                self.addCleanup(demo.stop)
                self.assertEqual(demo.wait(20), 1)
                self.assertRegex(demo.stderr(), rf"\Avermicor: {line}\n\Z")
                self.assertEqual(list(server.windows()), [], "no box (a named window)")

    def test_its_first_frame_is_the_demos_first_frame_in_a_window_of_that_size(self):
        build = os.path.dirname(BINARY)
        demo = self.first_frame(build)
        self.assertEqual(difference(demo, self.saver_first_frame(demo.size, ["--seed", "0"])), 0)

    def saver_first_frame(self, size, args):
        build = os.path.dirname(BINARY)
        folder = tempfile.mkdtemp(prefix="vermicor-saver-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "first.ppm")
        window = HostWindow(self.server, *size)
        self.addCleanup(window.close)
        saver = self.start(args=["--window-id", window.hex, *args],
                           env={"LD_PRELOAD": os.path.join(build, "tests", "sdl",
                                                           "libfirst_frame.so"),
                                "VERMICOR_FIRST_FRAME": path})
        self.assertTrue(wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 15))
        saver.proc.send_signal(signal.SIGTERM)
        self.assertEqual(saver.wait(5), 0)
        window.destroy()
        return Image.open(path).convert("RGB")

    def test_each_start_begins_at_another_moment_and_a_seed_keeps_one(self):
        size = (160, 120)
        unseeded = [self.saver_first_frame(size, []) for _ in range(2)]
        self.assertGreater(difference(*unseeded), 0.05, "two starts, one picture")
        seeded = [self.saver_first_frame(size, ["--seed", "5"]) for _ in range(2)]
        self.assertEqual(difference(*seeded), 0)
        self.assertGreater(difference(seeded[0], self.saver_first_frame(size, ["--seed", "0"])),
                           0.05, "seed 5 begins where the demo does")


class Settings(SaverTestCase):
    def preview(self, args, size=(320, 240), env=None):
        """The program as the settings dialog's preview runs it: the dialog's command line with
        --window-id after it."""
        window = HostWindow(self.server, *size)
        self.addCleanup(window.close)
        return window, self.start(args=[*args, "--window-id", window.hex], env=env)

    def test_every_command_line_the_dialog_writes_is_taken(self):
        base, changes = dialog_settings()
        self.assertEqual(sorted(changes), ["Frame rate high", "Frame rate low", "Show frame rate",
                                           "Speed high", "Speed low", "Wireframe"])
        lines = [base + args for args in changes.values()] + [base + sum(changes.values(), [])]
        for args in lines:
            with self.subTest(args=args):
                window, demo = self.preview(args, (160, 120))
                self.assertTrue(self.server.wait_drawing(window.hex), demo.stderr())
                demo.proc.send_signal(signal.SIGTERM)
                self.assertEqual(demo.wait(2), 0)
                self.assertEqual(demo.stderr(), "")
                window.destroy()

    def test_wireframe_and_show_frame_rate_show_in_the_picture(self):
        base, changes = dialog_settings()

        def picture(args):
            # One at a time: an X window under another has no picture of its own to read.
            window, demo = self.preview(base + ["--seed", "3"] + args)
            self.assertTrue(self.server.wait_drawing(window.hex))
            if "--fps" in args:
                # The rate appears once its first second is measured: white on black only.
                shown = lambda: fps_box(self.server.screenshot(window.hex))
                self.assertTrue(wait_for(lambda: shown()[0] == 0 and shown()[1] > 20, 10, 0.2),
                                shown())
            image = self.server.screenshot(window.hex)
            demo.proc.send_signal(signal.SIGTERM)
            self.assertEqual(demo.wait(2), 0)
            window.destroy()
            return image

        plain = picture([])
        self.assertGreater(fps_box(plain)[0], 0, "the plain picture has a rate in its corner")
        assert_scene(self, plain)
        # Lines on black instead of the textured walls.
        self.assertLess(dark_fraction(plain), 0.2)
        ticked = picture(changes["Wireframe"] + changes["Show frame rate"])
        self.assertGreater(dark_fraction(ticked), 0.6)

    def test_the_daemon_runs_the_line_the_dialog_saves(self):
        base, changes = dialog_settings()
        args = base + changes["Frame rate low"] + changes["Speed high"] + changes["Show frame rate"]
        saver = Xscreensaver(self.server, [BINARY, *args])
        self.addCleanup(saver.stop)
        pids = saver.activate()
        shown = lambda: fps_box(self.server.screenshot())
        self.assertTrue(wait_for(lambda: shown()[0] == 0 and shown()[1] > 20, 10, 0.2), shown())
        with open(f"/proc/{pids[0]}/cmdline") as f:
            self.assertEqual(f.read().split("\0")[1:-1], args)
        self.assert_ended_quietly(saver, pids)


class RealDialog(SaverTestCase):
    def test_the_dialogs_preview_runs_the_saved_line_with_its_window(self):
        # xscreensaver-settings reads configs only from /usr/share/xscreensaver/config: this
        # one's is put there in a mount namespace of the dialog's own (root only).
        if os.geteuid() != 0 or subprocess.run(
                ["unshare", "--mount", "true"], capture_output=True).returncode != 0:
            self.skipTest("the dialog's config folder is bound over in a mount namespace: root")
        base, changes = dialog_settings()
        args = base + changes["Speed low"] + changes["Show frame rate"]
        config = tempfile.mkdtemp(prefix="vermicor-config-")
        self.addCleanup(shutil.rmtree, config, True)
        os.chmod(config, 0o755)
        shutil.copy(CONFIG, config)
        saver = Xscreensaver(self.server, [BINARY, *args])  # the daemon, and the saved line
        self.addCleanup(saver.stop)
        dialog = subprocess.Popen(
            ["unshare", "--mount", "sh", "-c",
             'mount --bind "$0" /usr/share/xscreensaver/config && exec "$@"', config,
             *saver.as_user, "xscreensaver-settings"],
            env=saver.env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.addCleanup(dialog.wait, 10)
        self.addCleanup(dialog.terminate)

        def preview():
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open(f"/proc/{pid}/cmdline") as f:
                        line = f.read().split("\0")[:-1]
                    with open(f"/proc/{pid}/stat") as f:
                        parent = int(f.read().rsplit(")", 1)[1].split()[1])
                except (FileNotFoundError, ProcessLookupError):
                    continue
                if parent == dialog.pid and line[:1] == [BINARY]:
                    return line
            return None

        self.assertTrue(wait_for(preview, 30, 0.2), "the dialog runs no preview")
        line = preview()
        self.assertEqual(line[1:-2], args)
        self.assertEqual(line[-2], "--window-id")
        shown = lambda: fps_box(self.server.screenshot(line[-1]))
        self.assertTrue(wait_for(lambda: shown()[0] == 0 and shown()[1] > 20, 15, 0.2), shown())


class Installed(SaverTestCase):
    def test_a_user_install_runs_from_the_guides_line_with_its_bin_on_path(self):
        # As docs/README-linux.md tells: cmake --install --prefix ~/.local, ~/.local/bin on
        # PATH, and the guide's programs: line as it stands.
        prefix = tempfile.mkdtemp(prefix="vermicor-local-")
        self.addCleanup(shutil.rmtree, prefix, True)
        os.chmod(prefix, 0o755)  # the daemon's user reads it
        subprocess.run(["cmake", "--install", os.path.dirname(BINARY), "--prefix", prefix],
                       check=True, capture_output=True)
        with open(os.path.join(os.path.dirname(CONFIG), "..", "..", "..", "..", "docs",
                               "README-linux.md")) as f:
            line = re.search(r'^    GL: "Vermicor" (.*) \\n\\$', f.read(), re.M).group(1)
        saver = Xscreensaver(self.server, line.split(),
                             path=os.path.join(prefix, "bin") + os.pathsep + "/usr/bin:/bin")
        self.addCleanup(saver.stop)
        pids = saver.activate()
        self.assertTrue(self.server.wait_drawing(None, 20), saver.log())
        self.assertEqual(os.path.realpath(f"/proc/{pids[0]}/exe"),
                         os.path.realpath(os.path.join(prefix, "bin", "vermicor")))
        self.assert_ended_quietly(saver, pids)


class OnlyDrawing(SaverTestCase):
    def test_it_is_no_client_of_the_session_bus_and_never_launches_one(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(bus.wait, 10)
        self.addCleanup(bus.terminate)
        address = bus.stdout.readline().strip()
        # A dbus-launch of the test's own, first on PATH: libdbus runs it to start a bus where
        # none is named.
        folder = tempfile.mkdtemp(prefix="vermicor-bin-")
        self.addCleanup(shutil.rmtree, folder, True)
        launched = os.path.join(folder, "launched")
        with open(os.path.join(folder, "dbus-launch"), "w") as f:
            f.write(f"#!/bin/sh\necho \"$@\" >> {launched}\nexit 1\n")
        os.chmod(os.path.join(folder, "dbus-launch"), 0o755)
        path = folder + os.pathsep + os.environ.get("PATH", "")

        def clients():
            names = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"],
                env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address), capture_output=True,
                text=True, check=True).stdout
            return re.findall(r'string ":[0-9.]+"', names)

        # Where no bus is named, as in a session without one.
        named = os.environ.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if named is not None:
            self.addCleanup(os.environ.__setitem__, "DBUS_SESSION_BUS_ADDRESS", named)
        for env in ({"DBUS_SESSION_BUS_ADDRESS": address, "PATH": path}, {"PATH": path}):
            with self.subTest(bus="named" if len(env) == 2 else "none"):
                window = HostWindow(self.server, 160, 120)
                self.addCleanup(window.close)
                demo = self.start(args=["--window-id", window.hex], env=env)
                self.assertTrue(self.server.wait_drawing(window.hex))
                self.assertEqual(len(clients()), 1, "a client beside dbus-send's own")
                self.assertFalse(os.path.exists(launched), "dbus-launch was run")
                with open(f"/proc/{demo.proc.pid}/task/{demo.proc.pid}/children") as f:
                    self.assertEqual(f.read().split(), [])
                demo.proc.send_signal(signal.SIGTERM)
                self.assertEqual(demo.wait(2), 0)
                window.destroy()


class Monitors(SaverTestCase):
    server_class = XorgServer
    server_options = {"monitors": [("1024x768", True), ("800x600", False)]}

    def setUp(self):
        if not XorgServer.available():
            self.skipTest("Xorg with the dummy driver needs root here")
        super().setUp()

    def test_one_hack_for_each_monitor_each_drawing_its_own(self):
        saver = self.daemon()
        pids = saver.activate(hacks=2)
        self.assertEqual(len(pids), 2)
        for box in ((0, 0, 1024, 768), (1024, 0, 1824, 600)):
            with self.subTest(monitor=box):
                part = lambda: self.server.screenshot().crop(box)
                first = part()
                self.assertTrue(wait_for(lambda: difference(first, part()) > 0.01, 20, 0.5))
                assert_scene(self, part())
        self.assert_ended_quietly(saver, pids)


if __name__ == "__main__":
    skip_under_emulator("the screen-saver runs are the native build's (same code on another CPU; "
                        "the daemon starts the hack itself, and a second is the promise)")
    require("Xvfb", "xscreensaver", "xscreensaver-command", "xdotool", "import", "dbus-daemon",
            "dbus-send")
    if sys.argv[2:] == ["Monitors"]:
        skip_without_xorg()
    BINARY = SaverTestCase.binary = os.path.abspath(sys.argv[1])
    del sys.argv[1]
    unittest.main(verbosity=2)
