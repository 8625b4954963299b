"""The real program under Xvfb: the start-up question, the window, W/T/F1/Escape, the close
request, exit statuses, and what it says when it cannot show a window or a message box.
Usage: test_windowed.py PATH_TO_VERMICOR"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import CAPTION, DemoTestCase  # noqa: E402

REFUSED = ("The Requested Mode Is Not Supported By Your Video Card. "
           "Use Windowed Mode Instead?")


class Windowed(DemoTestCase):
    def test_startup_box_then_a_centred_window_with_the_design_size(self):
        demo, wid = self.start_windowed()
        x, y, w, h = self.server.geometry(wid)
        self.assertEqual((w, h), (312, 213))
        self.assertEqual((x, y), ((1024 - 312) // 2, (768 - 213) // 2))
        self.assertIn(CAPTION, self.server.windows())
        self.server.key(wid, "Escape")
        self.assertEqual(demo.wait(5), 0)

    def test_w_held_draws_outlines_and_t_fills_again(self):
        demo, wid = self.start_windowed()
        self.assertTrue(self.server.wait_drawing(wid))
        filled = harness.dark_fraction(self.server.screenshot(wid))
        lines, refilled = self.server.wireframe_then_filled(wid)
        self.assertLess(filled, 0.05, "filled: the cube's walls cover the window")
        self.assertGreater(lines, 0.5, "wire-frame: mostly black between the outlines")
        self.assertLess(refilled, 0.05)
        self.server.key(wid, "Escape")
        self.assertEqual(demo.wait(5), 0)

    def test_escape_ends_with_status_zero_within_a_second(self):
        demo, wid = self.start_windowed()
        self.assertTrue(self.server.wait_drawing(wid))
        self.server.key(wid, "Escape")
        started = time.monotonic()
        self.assertEqual(demo.wait(5), 0)
        self.assertLess(time.monotonic() - started, 1.0)
        self.assertEqual(demo.lines(), [])

    def test_close_request_ends_with_status_zero(self):
        demo, wid = self.start_windowed()
        self.assertTrue(self.server.wait_drawing(wid))
        self.server.close_request(wid)
        self.assertEqual(demo.wait(5), 0)

    def test_sigterm_takes_the_close_path(self):
        demo, wid = self.start_windowed()
        self.assertTrue(self.server.wait_drawing(wid))
        demo.proc.terminate()
        self.assertEqual(demo.wait(5), 0)

    def test_term_or_int_while_a_box_is_open_ends_the_demo_within_a_second(self):
        def start_up_box():
            demo = self.start()
            self.server.wait_window("Start FullScreen?")
            return demo

        def refused_mode_box():
            demo, wid = self.start_windowed()
            self.server.key(wid, "F1")
            self.server.wait_window("Zuvo GL")
            return demo

        for show in (start_up_box, refused_mode_box):
            for sig in (signal.SIGTERM, signal.SIGINT):
                with self.subTest(box=show.__name__, signal=sig.name):
                    demo = show()
                    demo.proc.send_signal(sig)
                    sent = time.monotonic()
                    self.assertEqual(demo.wait(5), 0)
                    self.assertLess(time.monotonic() - sent, 1.0)
                    self.assertTrue(self.server.wait_gone("Start FullScreen?", 2))
                    self.assertTrue(self.server.wait_gone("Zuvo GL", 2))
                    self.assertNotIn(CAPTION, self.server.windows())

    def test_f1_with_the_single_mode_refused_and_yes_runs_windowed(self):
        demo, wid = self.start_windowed()
        self.server.key(wid, "F1")
        box = self.server.wait_window("Zuvo GL")
        self.server.key(box, "Return")
        new = self.server.wait_window(CAPTION)
        self.assertEqual(self.server.geometry(new)[2:], (312, 213))
        self.server.key(new, "Escape")
        self.assertEqual(demo.wait(5), 0)

    def test_an_x_server_that_dies_ends_the_demo_with_one_line_and_status_one(self):
        demo, wid = self.start_windowed()
        self.assertTrue(self.server.wait_drawing(wid))
        self.server.proc.kill()
        self.assertEqual(demo.wait(10), 1)
        self.assertEqual(demo.lines(),
                         [f'vermicor: display: connection to "{self.server.display}" lost'])

    def test_yes_at_start_with_the_mode_refused_and_no_closes_with_status_one(self):
        demo = self.start()
        self.server.key(self.server.wait_window("Start FullScreen?"), "Return")
        self.server.key(self.server.wait_window("Zuvo GL"), "Escape")
        self.server.key(self.server.wait_window("ERROR"), "Return")
        self.assertEqual(demo.wait(5), 1)
        self.assertNotIn(CAPTION, self.server.windows())


def user_runs_anything(uid):
    """Whether any process here runs as `uid`."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.stat(f"/proc/{pid}").st_uid == uid:
                return True
        except OSError:
            pass
    return False


class Hostile(DemoTestCase):
    """What a tester does to break it: a stopped or killed X server, closed standard streams,
    limits on memory and processes. Each ends the program with status 0 on a close request
    within a second, or with one line of the program's, last, and status 1."""

    def assert_ends_within_a_second(self, demo, sig):
        demo.proc.send_signal(sig)
        sent = time.monotonic()
        self.assertEqual(demo.wait(5), 0)
        self.assertLess(time.monotonic() - sent, 1.0)

    def test_term_or_int_with_the_x_server_stopped_ends_within_a_second(self):
        def box_up():
            demo = self.start()
            self.server.wait_window("Start FullScreen?")
            return demo

        def drawing():
            demo, wid = self.start_windowed()
            self.assertTrue(self.server.wait_drawing(wid))
            return demo

        for show, sig in ((box_up, signal.SIGTERM), (drawing, signal.SIGTERM),
                          (drawing, signal.SIGINT)):
            with self.subTest(at=show.__name__, signal=sig.name):
                demo = show()
                self.server.proc.send_signal(signal.SIGSTOP)
                try:
                    time.sleep(0.3)  # the program now waits on the server
                    self.assert_ends_within_a_second(demo, sig)
                finally:
                    self.server.proc.send_signal(signal.SIGCONT)

    def test_the_x_server_killed_while_the_question_is_up_gives_one_line(self):
        demo = self.start()
        self.server.wait_window("Start FullScreen?")
        self.server.proc.kill()
        self.assertEqual(demo.wait(10), 1)
        self.assertEqual(demo.stderr().splitlines(),
                         [f'vermicor: display: connection to "{self.server.display}" lost'])

    def test_closed_standard_streams_with_an_image_missing_run_and_end_on_term(self):
        # The missing image's line must not go into whatever took descriptor 2 (the X
        # connection, once): it goes nowhere, and the program runs.
        if harness.EMULATOR:
            self.skipTest("the program started with its streams closed is qemu-user then")
        binary = harness.copy_of_program(self.binary, images=("background.bmp",))
        self.addCleanup(shutil.rmtree, os.path.dirname(binary))
        demo = subprocess.Popen(["sh", "-c", 'exec "$0" <&- >&- 2>&-', binary],
                                env=dict(self.server.env(), LP_NUM_THREADS="2"))
        self.addCleanup(lambda: demo.poll() is None and (demo.kill(), demo.wait()))
        self.answer("Start FullScreen?", "Escape")
        wid = self.server.wait_window(CAPTION, self.patience)
        self.assertTrue(self.server.wait_drawing(wid))
        demo.terminate()
        sent = time.monotonic()
        self.assertEqual(demo.wait(5), 0)
        self.assertLess(time.monotonic() - sent, 1.0)

    def test_term_during_a_load_that_waits_ends_within_a_second(self):
        # An image that is a FIFO nobody writes to: opening it waits (or, refused as no regular
        # file, does not); either way a close request ends the program on time.
        binary = harness.copy_of_program(self.binary, images=("background.bmp",))
        self.addCleanup(shutil.rmtree, os.path.dirname(binary))
        os.mkfifo(os.path.join(os.path.dirname(binary), "Data", "images", "Tube.bmp"))
        demo = self.start(binary=binary)
        self.answer("Start FullScreen?", "Escape")
        time.sleep(1.0)  # the load has begun
        self.assert_ends_within_a_second(demo, signal.SIGTERM)

    def test_a_close_request_or_escape_during_a_huge_load_ends_it_within_a_second(self):
        # A 16384 x 16384 image takes seconds to read, decode, halve and upload: asked to end at
        # any moment of that (single GL calls on it once took 2-8 s), the program ends in time.
        if harness.EMULATOR:
            self.skipTest("under qemu-user each step of the load runs 10-20 times slower; the "
                          "load is the native builds' code")
        binary = harness.copy_of_program(self.binary, images=("background.bmp",))
        self.addCleanup(shutil.rmtree, os.path.dirname(binary))
        with open(os.path.join(os.path.dirname(binary), "Data", "images", "Tube.bmp"),
                  "wb") as f:
            f.write(harness.bmp(16384, 16384, 24, b""))
            f.truncate(54 + 16384 * 16384 * 3)  # sparse: every pixel there, and black

        def close(wid):
            self.server.close_request(wid)

        def escape(wid):
            self.server.keydown(wid, "Escape")  # held, as a person holds it until it ends

        def bytes_read(demo):
            with open(f"/proc/{demo.proc.pid}/io") as f:
                return int(f.readline().split()[1])  # rchar

        for ask in (close, escape):
            for delay in (0.0, 0.8, 1.6, 3.0):  # reading; decoding, halving; uploads; frames
                with self.subTest(ask=ask.__name__, after=delay):
                    demo = self.start(binary=binary)
                    self.answer("Start FullScreen?", "Escape")
                    wid = self.server.wait_window(CAPTION, self.patience)
                    # Counted from the load's start (64 MiB of the image read), not from the
                    # window's: before the load the GL is set up, which takes a driver (or a
                    # sanitizer) as long as it takes.
                    self.assertTrue(harness.wait_for(lambda: bytes_read(demo) >= 64 << 20, 30,
                                                     0.01))
                    time.sleep(delay)
                    ask(wid)
                    asked = time.monotonic()
                    try:
                        self.assertEqual(demo.wait(5), 0)
                    finally:
                        self.server.keyup("Escape")
                    self.assertLess(time.monotonic() - asked, 1.0)
                    self.assertEqual(demo.lines(), [])
                    self.server.wait_gone(CAPTION)

    def test_limits_end_with_one_line_of_ours_last_and_status_one(self):
        if harness.EMULATOR:  # its threads and its 128 MiB code buffer
            self.skipTest("under these limits qemu-user itself cannot start")
        with open(self.binary, "rb") as f:
            sanitized = b"__asan_init" in f.read()
        threads = "vermicor: threads: cannot start one (the limit of processes, ulimit -u, is " \
                  "reached)"
        # A process limit binds a user other than root: one that runs nothing else here.
        user = next(uid for uid in range(54321, 60000) if not user_runs_anything(uid))
        cases = [  # (limits, the line it ends with, or None: it may also run)
            ({"processes": 1, "user": user}, threads),
            # One thread more: Mesa's renderer waits for ever on the threads it could not start.
            ({"processes": 2, "user": user}, None),
            ({"address_space": 200_000 * 1024}, "vermicor: memory: exhausted (the address-space "
                                                "limit, ulimit -v 200000, is reached)"),
            ({"address_space": 400_000 * 1024}, None),
        ]
        for limits, line in cases:
            with self.subTest(**limits):
                if sanitized and "address_space" in limits:
                    self.skipTest("AddressSanitizer cannot run under an address-space limit")
                binary = harness.copy_of_program(self.binary)  # where another user can run it
                self.addCleanup(shutil.rmtree, os.path.dirname(binary))
                env = None
                if sanitized:  # LeakSanitizer's check at the end needs a thread of its own
                    env = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}
                demo = self.start(env, binary=binary, **limits)
                # The question, when the program gets that far, answered No; then a close
                # request, when it gets as far as drawing.
                if harness.wait_for(lambda: "Start FullScreen?" in self.server.windows()
                                    or demo.proc.poll() is not None, 20):
                    if demo.proc.poll() is None:
                        self.answer("Start FullScreen?", "Escape")
                harness.wait_for(lambda: CAPTION in self.server.windows()
                                 or demo.proc.poll() is not None, 20)
                if demo.proc.poll() is None and line is None:
                    self.assert_ends_within_a_second(demo, signal.SIGTERM)
                    continue
                status = demo.wait(10)
                ours = [x for x in demo.stderr().splitlines() if x.startswith("vermicor: ")]
                self.assertEqual(status, 1, demo.stderr())
                self.assertEqual(len(ours), 1, demo.stderr())
                self.assertTrue(demo.stderr().endswith(ours[0] + "\n"), "ours comes last")
                if line is None:
                    self.assertRegex(ours[0], r"^vermicor: (memory: exhausted|threads: )")
                else:
                    self.assertEqual(ours[0], line)


class HeldBackWindows(DemoTestCase):
    """A window manager that takes the map requests and maps late, or never (the harness's
    stand-in): the start-up box, which cannot be answered unseen, counts as no box (the
    question's Escape answer: windowed), and the window goes on unseen until it is mapped."""

    BOX = "vermicor: message box: not mapped by the window manager within 5 s"
    WINDOW = ("vermicor: window: not mapped by the window manager within 5 s; going on, it "
              "appears when it is mapped")

    def test_a_window_mapped_late_appears_and_runs(self):
        self.server.start_stand_in_wm(7)
        demo = self.start()
        wid = self.server.wait_window(CAPTION, 40)
        self.assertTrue(self.server.wait_drawing(wid))
        self.server.close_request(wid)
        self.assertEqual(demo.wait(5), 0)
        lines = demo.lines()
        self.assertEqual((len(lines), lines[0], lines[-1]), (3, self.BOX, self.WINDOW), lines)
        self.assertIn("Would You Like To Run In Fullscreen Mode?", lines[1])

    def test_a_manager_that_never_maps_holds_nothing_up(self):
        self.server.start_stand_in_wm(None)
        demo = self.start()
        self.assertTrue(harness.wait_for(lambda: self.WINDOW in demo.lines(), 30), demo.lines())
        self.assertIsNone(demo.proc.poll(), "the program goes on")
        demo.proc.terminate()
        self.assertEqual(demo.wait(5), 0)

    def test_term_during_the_wait_for_the_map_ends_within_a_second(self):
        self.server.start_stand_in_wm(None)
        demo = self.start()
        # The box's wait is over: the window's own wait of 5 s comes next.
        self.assertTrue(harness.wait_for(lambda: self.BOX in demo.lines(), 30), demo.lines())
        time.sleep(1.5)
        demo.proc.terminate()
        sent = time.monotonic()
        self.assertEqual(demo.wait(5), 0)
        self.assertLess(time.monotonic() - sent, 1.0)
        self.assertNotIn(self.WINDOW, demo.lines(), "the wait ended with the close request")


class DisplayScaling(harness.TestCase):
    """The window follows the desktop's scaling setting (Xft.dpi), as the Windows build
    follows Windows': 312 x 213 at 96 dpi, whatever the monitor's physical density."""

    def test_the_client_size_follows_xft_dpi_and_not_the_monitor(self):
        cases = [  # (the screen's physical dpi, Xft.dpi, the client size)
            (160, None, (312, 213)),
            (96, 144, (468, 320)),
            (96, 192, (624, 426)),
        ]
        for dpi, xft_dpi, size in cases:
            with self.subTest(dpi=dpi, xft_dpi=xft_dpi):
                server = harness.XServer(dpi=dpi, xft_dpi=xft_dpi)
                self.addCleanup(server.stop)
                demo = harness.Demo(server, Windowed.binary)
                self.addCleanup(demo.stop)
                server.key(server.wait_window("Start FullScreen?"), "Escape")
                wid = server.wait_window(CAPTION)
                self.assertEqual(server.geometry(wid)[2:], size)
                self.assertTrue(server.wait_drawing(wid))
                # The picture fills the client area: no black band at the right or the top.
                shot = server.screenshot(wid)
                for box in ((shot.width - 8, 0, shot.width, shot.height),
                            (0, 0, shot.width, 8)):
                    self.assertLess(harness.dark_fraction(shot.crop(box)), 0.2, box)
                server.key(wid, "Escape")
                self.assertEqual(demo.wait(5), 0)


class NoFonts(DemoTestCase):
    """An X server without core fonts: SDL cannot draw a message box, so the program writes
    each message to stderr as its own line, caption and text, and takes the escape button's
    answer."""

    server_options = {"fonts": False}

    def test_messages_go_to_stderr_with_their_exact_texts(self):
        # Where zenity is installed SDL would show its boxes through it instead.
        no_zenity = tempfile.mkdtemp(prefix="empty-path-")
        self.addCleanup(os.rmdir, no_zenity)
        demo = self.start({"PATH": no_zenity})
        wid = self.server.wait_window(CAPTION)  # the question answered No
        self.assertTrue(self.server.wait_drawing(wid))  # the frame loop reads the keys
        self.server.key(wid, "F1")
        self.assertEqual(demo.wait(10), 1)
        lines = demo.stderr().splitlines()
        self.assertIn("vermicor: Start FullScreen?: Would You Like To Run In Fullscreen Mode?",
                      lines)
        self.assertIn("vermicor: Zuvo GL: " + REFUSED, lines)
        self.assertIn("vermicor: ERROR: Program Will Now Close.", lines)


class NoDisplay(harness.TestCase):
    def run_without(self, display):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        if display is not None:
            env["DISPLAY"] = display
        return subprocess.run([*harness.EMULATOR, Windowed.binary], env=env,
                              capture_output=True, text=True, timeout=20,
                              stdin=subprocess.DEVNULL)

    def test_no_display_gives_status_one_and_one_line(self):
        for display in (None, ":97"):
            with self.subTest(display=display):
                result = self.run_without(display)
                self.assertEqual(result.returncode, 1)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("vermicor: display: "), lines[0])


if __name__ == "__main__":
    harness.require("Xvfb", "xdotool", "xwininfo", "import")
    Windowed.binary = NoFonts.binary = HeldBackWindows.binary = Hostile.binary = sys.argv.pop(1)
    unittest.main(verbosity=2)
