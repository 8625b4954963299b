"""The real page in headless Chromium: the start-up question, the window, the picture, the keys,
fullscreen, the ends, the page that forbids fullscreen, a hidden tab, a lost WebGL context, a
phone's touch screen, and the zip's page served and opened as a file.

Usage: test_page.py BUILD_FOLDER VERSION (the web build: site/ and site-without-tube/ in it).
With VERMICOR_WEB_ZIP set to the site's zip (a release's, say), that zip is the one tested
instead of one cpack makes."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import harness  # noqa: E402
from harness import Browser, Server, assert_scene  # noqa: E402
from test_docs_links import package_problems  # noqa: E402

CAPTION = harness.CAPTION
BUILD = VERSION = None

# The page's state as the tests read it.
BOX = """(function() {
  var d = document.querySelector('dialog[open]');
  if (!d) return null;
  return {caption: d.querySelector('.vermicor-box-caption').textContent,
          text: d.querySelector('.vermicor-box-text').textContent,
          buttons: [...d.querySelectorAll('button')].map(b => b.textContent),
          focused: document.activeElement.textContent};
})()"""
CANVAS = """(function() {
  var c = document.querySelector('#vermicor-screen canvas') ||
          document.querySelector('.vermicor-form:not([hidden]) canvas');
  if (!c) return null;
  var r = c.getBoundingClientRect();
  return {width: c.width, height: c.height, left: r.left, top: r.top, cssWidth: r.width,
          cssHeight: r.height, fullscreen: !!document.fullscreenElement,
          inScreen: c.parentNode.id === 'vermicor-screen',
          cursorHidden: document.body.classList.contains('vermicor-no-cursor')};
})()"""
ENDED = "window.vermicorStatus !== undefined"
# The CSS box of each element `selector` picks: [text, left, top, width, height].
BOXES = """(function(selector) {
  return [...document.querySelectorAll(selector)].map(function(e) {
    var r = e.getBoundingClientRect();
    return [e.textContent.trim(), r.left, r.top, r.width, r.height];
  });
})(%r)"""
# The form's box and the view's size, in CSS px: [left, top, width, height, view width, view
# height].
FORM_IN_VIEW = """(function() {
  var r = document.querySelector('.vermicor-form:not([hidden])').getBoundingClientRect();
  return [r.left, r.top, r.width, r.height, window.innerWidth, window.innerHeight];
})()"""
# The canvas of the form in front, as a script takes it.
FRONT_CANVAS = ("(document.querySelector('#vermicor-screen canvas') || "
                "document.querySelector('.vermicor-form:not([hidden]) canvas'))")


class PageTestCase(harness.TestCase):
    site = "site"

    @classmethod
    def setUpClass(cls):
        cls.server = Server(os.path.join(BUILD, cls.site))
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()

    def open(self, page=""):
        self.browser.navigate(self.server.url + page)

    def box(self, timeout=15):
        return self.browser.wait_for(BOX, timeout, "a message box")

    def answer(self, key):
        self.browser.key(key)
        self.browser.wait_for("!document.querySelector('dialog[open]')", 5, "the box to close")

    def window(self, timeout=10):
        """Waits for the form and for its first frames; returns the canvas's state."""
        self.browser.wait_for("document.title === %r" % CAPTION, timeout, "the form")
        self.browser.wait_for("vermicorPage.events.length === 0", 5, "the frame loop")
        time.sleep(0.3)
        return self.browser.evaluate(CANVAS)

    def picture(self):
        c = self.browser.evaluate(CANVAS)
        # Fullscreen, the picture keeps its shape inside the canvas's box (black bars beside).
        scale = min(c["cssWidth"] / c["width"], c["cssHeight"] / c["height"])
        width, height = c["width"] * scale, c["height"] * scale
        left = c["left"] + (c["cssWidth"] - width) / 2
        top = c["top"] + (c["cssHeight"] - height) / 2
        shot = self.browser.screenshot()
        # The screenshot is in device pixels.
        k = shot.width / self.browser.evaluate("window.innerWidth")
        return shot.crop((int(k * left) + 1, int(k * top) + 1, int(k * (left + width)) - 1,
                          int(k * (top + height)) - 1))

    def windowed(self):
        """The page opened and the question answered No: the window."""
        self.open()
        self.box()
        self.answer("N")
        return self.window()

    def ended(self, timeout=5):
        self.browser.wait_for(ENDED, timeout, "the program to end")
        return (self.browser.evaluate("window.vermicorStatus"),
                self.browser.evaluate("document.getElementById('vermicor-ended').hidden"),
                self.browser.evaluate("document.getElementById('vermicor-status').textContent"))

    def lines(self):
        return self.browser.evaluate(
            "[...document.querySelectorAll('#vermicor-lines div')].map(d => d.textContent)")

    def boxes(self, selector):
        return self.browser.evaluate(BOXES % selector)

    def frames(self):
        return self.browser.evaluate("vermicorPage.frames")

    def form(self):
        """The form's box (left, top, width, height), asserted to be wholly in view."""
        left, top, width, height, view_width, view_height = self.browser.evaluate(FORM_IN_VIEW)
        self.assertTrue(0 <= left and left + width <= view_width and 0 <= top and
                        top + height <= view_height,
                        "the form at %s in a view of %s" % ((left, top, width, height),
                                                            (view_width, view_height)))
        return left, top, width, height

    def assert_title_bar_drags(self, touch):
        """The title bar moves the form as far as it is dragged, and never out of view: to the
        desk's corners, and by the mouse beyond them."""
        left, top, width, height = self.form()
        desk = self.browser.evaluate("[document.getElementById('vermicor-desk').clientWidth, "
                                     "document.getElementById('vermicor-desk').clientHeight]")
        far = 3000 if not touch else 0
        grip = (width / 3, 10)  # from the form's top left
        self.browser.drag((left + grip[0], top + grip[1]), (-far, -far), touch)
        self.assertEqual(self.form()[:2], (0, 0))
        self.browser.drag(grip, (grip[0] + 20, grip[1] + 12), touch)
        self.assertEqual(self.form()[:2], (20, 12))
        self.browser.drag((20 + grip[0], 12 + grip[1]), (desk[0] - 1 + far, 1 - far), touch)
        self.assertEqual(self.form()[:2], (desk[0] - width, 0))
        self.browser.drag((desk[0] - width + grip[0], grip[1]), (1 - far, desk[1] - 1 + far),
                          touch)
        self.assertEqual(self.form()[:2], (0, desk[1] - height))

    def assert_moving_scene(self):
        first = self.picture()
        time.sleep(0.3)
        second = self.picture()
        assert_scene(self, second)
        self.assertGreater(harness.difference(first, second), 0.3, "the animation runs")


class Page(PageTestCase):
    def test_no_gives_the_window_whose_picture_moves_and_whose_keys_work(self):
        self.open()
        self.assertEqual(self.box(), {
            "caption": "Start FullScreen?", "text": "Would You Like To Run In Fullscreen Mode?",
            "buttons": ["Yes", "No"], "focused": "Yes"})
        self.answer("N")
        c = self.window()
        self.assertEqual((c["width"], c["height"]), (312, 213))
        self.assertEqual((c["cssWidth"], c["cssHeight"]), (312, 213))
        self.assertFalse(c["fullscreen"])
        first = self.picture()
        time.sleep(0.5)
        second = self.picture()
        assert_scene(self, first)
        self.assertGreater(harness.difference(first, second), 0.3, "the animation runs")

        self.browser.key("W")
        time.sleep(0.3)
        self.assertGreater(harness.dark_fraction(self.picture()), 0.4, "wire-frame: mostly black")
        self.browser.key("T")
        time.sleep(0.3)
        self.assertLess(harness.dark_fraction(self.picture()), 0.05, "filled again")

        self.browser.key("F1")
        c = self.browser.wait_for(CANVAS + "?.inScreen && " + CANVAS, 5, "fullscreen")
        self.assertTrue(c["fullscreen"])
        self.assertEqual((c["width"], c["height"]), (640, 480))
        self.assertTrue(c["cursorHidden"])
        self.browser.key("F1")
        c = self.browser.wait_for("!document.fullscreenElement && " + CANVAS, 5, "the window")
        self.assertEqual((c["width"], c["height"], c["inScreen"]), (312, 213, False))
        self.assertFalse(c["cursorHidden"])

        self.browser.key("Escape")
        self.assertEqual(self.ended(), (0, False, "Vermicor has ended (status 0)"))
        self.assertEqual(self.lines(), [])

    def test_yes_gives_fullscreen_and_the_close_button_ends_the_program(self):
        self.open()
        self.box()
        self.answer("Return")  # the default button: Yes
        c = self.browser.wait_for(CANVAS + "?.inScreen && " + CANVAS, 10, "fullscreen")
        self.assertEqual((c["width"], c["height"], c["fullscreen"]), (640, 480, True))
        time.sleep(0.3)
        assert_scene(self, self.picture())
        self.browser.key("F1")
        self.window()
        close = self.browser.evaluate(
            "(function() { var r = document.querySelector('.vermicor-form:not([hidden]) "
            ".vermicor-close').getBoundingClientRect(); return [r.left + r.width / 2, "
            "r.top + r.height / 2]; })()")
        self.browser.click(*close)
        self.assertEqual(self.ended()[0], 0)

    def test_escape_in_fullscreen_is_the_programs_and_ends_it(self):
        # Chromium's Keyboard Lock keeps Escape from the browser while the page is fullscreen.
        self.open()
        self.box()
        self.answer("Y")
        self.browser.wait_for(CANVAS + "?.inScreen", 10, "fullscreen")
        time.sleep(0.3)
        self.browser.key("Escape")
        self.assertEqual(self.ended()[0], 0)
        self.assertFalse(self.browser.evaluate("!!document.fullscreenElement"))
        self.assertFalse(self.browser.evaluate(
            "document.body.classList.contains('vermicor-no-cursor')"))

    def test_when_the_browser_leaves_fullscreen_the_program_follows(self):
        self.open()
        self.box()
        self.answer("Y")
        self.browser.wait_for(CANVAS + "?.inScreen", 10, "fullscreen")
        time.sleep(0.3)
        self.browser.evaluate("document.exitFullscreen()")  # as the browser's own Escape does
        c = self.browser.wait_for(CANVAS + "?.inScreen === false && " + CANVAS, 5, "the window")
        self.assertEqual((c["width"], c["height"], c["fullscreen"]), (312, 213, False))
        self.assertEqual(self.browser.evaluate("vermicorPage.switched"), None)
        self.browser.key("Escape")
        self.assertEqual(self.ended()[0], 0)

    def test_the_handle_resizes_the_client_and_the_picture_follows(self):
        self.open()
        self.box()
        self.answer("Escape")  # No
        self.window()
        self.browser.evaluate("var c = document.querySelector('.vermicor-client'); "
                              "c.style.width = '480px'; c.style.height = '360px'; 0")
        c = self.browser.wait_for(CANVAS + ".width === 480 && " + CANVAS, 5, "the new size")
        self.assertEqual(c["height"], 360)
        time.sleep(0.3)
        image = self.picture()
        # The viewport followed: the bottom right of the new area is drawn too.
        corner = image.crop((image.width * 3 // 4, image.height * 3 // 4, image.width,
                             image.height))
        self.assertLess(harness.dark_fraction(corner), 0.3)
        self.browser.key("Escape")
        self.assertEqual(self.ended()[0], 0)

    def test_the_title_bar_drags_the_window_by_the_mouse_within_the_page(self):
        self.windowed()
        self.assert_title_bar_drags(touch=False)
        self.browser.key("Escape")
        self.assertEqual(self.ended()[0], 0)

    def test_two_f1s_and_a_lost_context_leave_the_console_clean(self):
        # Each window's textures were deleted through the next window's context: a WebGL
        # warning for each.
        self.windowed()
        for _ in range(2):
            self.browser.key("F1")
            self.browser.wait_for(CANVAS + "?.inScreen", 5, "fullscreen")
            time.sleep(0.2)
            self.browser.key("F1")
            self.window()
        self.browser.evaluate("window.lose = %s.getContext('webgl2')"
                              ".getExtension('WEBGL_lose_context'); lose.loseContext(); 0"
                              % FRONT_CANVAS)
        self.browser.wait_for("!document.getElementById('vermicor-notice').hidden", 5)
        self.browser.evaluate("lose.restoreContext(); 0")
        self.browser.wait_for("document.getElementById('vermicor-notice').hidden", 2)
        self.assert_moving_scene()
        self.browser.key("Escape")
        self.assertEqual(self.ended()[0], 0)
        self.browser.pump(0.3)
        # What the test's own loss makes WebGL say is left out.
        said = [w for w in self.browser.warnings if "loseContext" not in w]
        self.assertEqual(said, [])

    def test_a_fine_pointer_gets_no_touch_keys_and_the_desktops_sizes(self):
        self.open()
        self.box()
        self.assertEqual([b[3:] for b in self.boxes("dialog[open] button")],
                         [[72, 21], [72, 21]])
        self.answer("N")
        self.window()
        self.assertEqual(self.boxes(".vermicor-close")[0][3:], [20, 18])
        self.assertEqual(self.boxes("#vermicor-keys")[0][3:], [0, 0], "not shown")
        self.browser.key("Escape")
        self.assertEqual(self.ended()[0], 0)


class Unseen(PageTestCase):
    """No frame is drawn while nobody can see one: in a hidden tab, or while the browser has
    taken the WebGL context away; then the picture goes on."""

    def hide_and_show(self):
        self.browser.set_hidden(True)
        self.browser.wait_for("document.hidden", 5, "the tab hidden")
        yield
        self.browser.set_hidden(False)
        self.browser.wait_for("!document.hidden", 5, "the tab shown")

    def lose_and_restore(self):
        self.browser.evaluate("window.lose = %s.getContext('webgl2')"
                              ".getExtension('WEBGL_lose_context'); lose.loseContext(); 0"
                              % FRONT_CANVAS)
        notice = self.browser.wait_for(
            "!document.getElementById('vermicor-notice').hidden && "
            "document.getElementById('vermicor-notice').textContent", 5, "the notice")
        self.assertIn("lost WebGL context", notice)
        self.assertEqual(self.boxes("dialog[open]"), [], "no box, no alert")
        yield
        self.browser.evaluate("lose.restoreContext(); 0")
        self.browser.wait_for("document.getElementById('vermicor-notice').hidden", 1,
                              "the notice gone")

    CASES = (("hidden tab", "", hide_and_show),
             ("hidden tab, unthrottled frames", "?frames=unthrottled", hide_and_show),
             ("lost context", "", lose_and_restore))

    def test_no_frames_until_it_can_be_seen_then_the_picture_goes_on(self):
        for name, query, unseen in self.CASES:
            with self.subTest(name):
                self.browser.set_hidden(False)  # as a failed case may have left it
                self.open(query)
                self.box()
                self.answer("N")
                self.window()
                steps = unseen(self)
                next(steps)
                time.sleep(0.3)  # the frame under way when it went unseen
                stopped = self.frames()
                time.sleep(0.5)  # 30 frames at the display's rate, thousands unthrottled
                self.assertEqual(self.frames(), stopped, "no frames while unseen")
                next(steps, None)
                # Within a second, the picture moves again: the textures and the state made
                # again where the context was lost.
                self.browser.wait_for("vermicorPage.frames > %d" % (stopped + 2), 1,
                                      "frames again")
                self.assert_moving_scene()
                self.assertEqual(self.lines(), [])
                self.browser.key("Escape")
                self.assertEqual(self.ended()[0], 0)


    def test_escape_or_the_close_button_ends_it_while_unseen(self):
        for name, query, unseen in (self.CASES[0], self.CASES[2]):
            for end in ("Escape", "close"):
                with self.subTest(name, end=end):
                    self.browser.set_hidden(False)
                    self.open(query)
                    self.box()
                    self.answer("N")
                    self.window()
                    next(unseen(self))
                    if end == "Escape":
                        self.browser.key("Escape")
                    else:  # as a script clicks it: a hidden tab takes no mouse
                        self.browser.evaluate("document.querySelector('.vermicor-form:not("
                                              "[hidden]) .vermicor-close').click()")
                    self.assertEqual(self.ended()[0], 0)


class Phone(PageTestCase):
    """A phone (390 x 844 CSS px at 3 device pixels each, a touch screen): the program's keys
    as buttons a finger can hit, and the question's buttons and the close button as large."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.browser.emulate_phone(390, 844, 3)

    def tap(self, selector, text):
        (box,) = [b for b in self.boxes(selector) if b[0] == text]
        self.browser.tap(box[1] + box[3] / 2, box[2] + box[4] / 2)

    def assert_finger_sized(self, selector, texts):
        boxes = self.boxes(selector)
        self.assertEqual([b[0] for b in boxes], texts)
        for text, left, top, width, height in boxes:
            self.assertGreaterEqual(min(width, height), 44, text)
            self.assertTrue(0 <= left and left + width <= 390 and 0 <= top and top + height <= 844,
                            "%s on the screen" % text)

    def test_the_keys_are_buttons_and_every_target_takes_a_finger(self):
        self.open()
        self.box()
        self.assert_finger_sized("dialog[open] button", ["Yes", "No"])
        self.tap("dialog[open] button", "No")
        c = self.window()
        self.assertEqual((c["width"], c["height"]), (936, 639))
        self.assert_finger_sized(".vermicor-close", ["\u00d7"])
        keys = ["W", "T", "F1", "Esc"]
        self.assert_finger_sized("#vermicor-keys button", keys)
        assert_scene(self, self.picture())

        self.tap("#vermicor-keys button", "W")
        time.sleep(0.3)
        self.assertGreater(harness.dark_fraction(self.picture()), 0.4, "wire-frame: mostly black")
        self.tap("#vermicor-keys button", "T")
        time.sleep(0.3)
        self.assertLess(harness.dark_fraction(self.picture()), 0.05, "filled again")

        # Fullscreen the keys are in the fullscreen element, the one thing drawn.
        self.tap("#vermicor-keys button", "F1")
        c = self.browser.wait_for(CANVAS + "?.inScreen && " + CANVAS, 5, "fullscreen")
        self.assertEqual((c["width"], c["height"], c["fullscreen"]), (640, 480, True))
        self.assertTrue(self.browser.evaluate(
            "document.fullscreenElement.contains(document.getElementById('vermicor-keys'))"))
        self.assert_finger_sized("#vermicor-keys button", keys)
        self.tap("#vermicor-keys button", "F1")
        c = self.browser.wait_for("!document.fullscreenElement && " + CANVAS, 5, "the window")
        self.assertEqual((c["width"], c["height"], c["inScreen"]), (936, 639, False))

        self.tap("#vermicor-keys button", "Esc")
        self.assertEqual(self.ended(), (0, False, "Vermicor has ended (status 0)"))
        self.assertEqual(self.boxes("#vermicor-keys"), [], "no keys once it has ended")
        self.assertEqual(self.lines(), [])

    def turn(self, width, height, angle):
        self.browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                          deviceScaleFactor=3, mobile=True, screenOrientation={
                              "type": "portraitPrimary" if angle == 0 else "landscapePrimary",
                              "angle": angle})
        self.browser.wait_for("window.innerWidth === %d" % width, 5, "the turn")
        self.browser.pump(0.2)

    def test_turned_the_window_stays_in_view_and_a_finger_drags_it(self):
        self.open()
        self.box()
        self.tap("dialog[open] button", "No")
        self.window()
        self.form()
        try:
            # Centred in portrait, its bottom was below a landscape screen's.
            self.turn(844, 390, 90)
            self.form()
            assert_scene(self, self.picture())
            self.assert_title_bar_drags(touch=True)
            self.turn(390, 844, 0)
            self.form()
        finally:
            self.turn(390, 844, 0)
        self.tap("#vermicor-keys button", "Esc")
        self.assertEqual(self.ended()[0], 0)


class HighDpi(PageTestCase):
    """On a screen of twice the density the form keeps its size, and its backing store has the
    device pixels, so the picture is sharp."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server(os.path.join(BUILD, cls.site))
        cls.browser = Browser(scale=2)

    def test_the_client_is_312_by_213_css_pixels_at_twice_the_device_pixels(self):
        self.open()
        self.box()
        self.answer("N")
        c = self.window()
        self.assertEqual((c["cssWidth"], c["cssHeight"]), (312, 213))
        self.assertEqual((c["width"], c["height"]), (624, 426))
        self.browser.key("Escape")
        self.assertEqual(self.ended()[0], 0)


class ForbiddenFullscreen(PageTestCase):
    """In a frame whose page forbids fullscreen the switch is refused: the desktop's question.
    (A frame of the page's own origin may go fullscreen unless its permissions policy says no; a
    frame of another origin needs allowfullscreen.)"""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vermicor-site-")
        shutil.copytree(os.path.join(BUILD, "site"), cls.folder, dirs_exist_ok=True)
        # The framing page is another site's: the site's own policy (its _headers) is not its.
        os.remove(os.path.join(cls.folder, "_headers"))
        with open(os.path.join(cls.folder, "host.html"), "w") as f:
            f.write('<!doctype html><iframe src="index.html" allow="fullscreen \'none\'" '
                    'width="900" height="600">'
                    '</iframe>')
        cls.server = Server(cls.folder)
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def frame_box(self):
        return self.browser.wait_for(
            "(function() { var w = document.querySelector('iframe').contentWindow; "
            "var d = w.document.querySelector('dialog[open]'); if (!d) return null; "
            "return [d.querySelector('.vermicor-box-caption').textContent, "
            "d.querySelector('.vermicor-box-text').textContent]; })()", 15, "a box in the frame")

    def press(self, label):
        """Clicks a button of the frame's box, as a person does."""
        x, y = self.browser.evaluate(
            "(function() { var f = document.querySelector('iframe'); var o = "
            "f.getBoundingClientRect(); var b = [...f.contentWindow.document.querySelectorAll("
            "'dialog[open] button')].find(b => b.textContent === %r); var r = "
            "b.getBoundingClientRect(); return [o.left + r.left + r.width / 2, "
            "o.top + r.top + r.height / 2]; })()" % label)
        self.browser.click(x, y)
        time.sleep(0.2)

    def test_no_to_windowed_mode_ends_the_program_with_status_1(self):
        self.open("host.html")
        self.assertEqual(self.frame_box()[0], "Start FullScreen?")
        self.press("Yes")
        self.assertEqual(self.frame_box(), [
            "Zuvo GL",
            "The Requested Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?"])
        self.press("No")
        self.assertEqual(self.frame_box(), ["ERROR", "Program Will Now Close."])
        self.press("OK")
        status = self.browser.wait_for(
            "document.querySelector('iframe').contentWindow.vermicorStatus !== undefined && "
            "String(document.querySelector('iframe').contentWindow.vermicorStatus)", 5)
        self.assertEqual(status, "1")


class BadTube(PageTestCase):
    """A Tube image missing, or wider than the page's GL can hold: the program runs on, with
    the line shown under the window and a white tube. The largest side is the GL's own (8192 in
    SwiftShader, 16384 in ANGLE on Mesa), so the wide tube's site is made here, one pixel wider
    than the page's WebGL says."""

    @classmethod
    def setUpClass(cls):
        cls.browser = Browser()
        side = cls.browser.evaluate(
            "(function() { var gl = document.createElement('canvas').getContext('webgl2'); "
            "return gl.getParameter(gl.MAX_TEXTURE_SIZE); })()")
        cls.folder = tempfile.mkdtemp(prefix="vermicor-wide-tube-")
        images = os.path.join(cls.folder, "Data", "images")
        os.makedirs(images)
        shutil.copy(os.path.join(BUILD, "Data", "images", "background.bmp"), images)
        row = bytes([0x40, 0x80, 0xC0]) * (side + 1)
        with open(os.path.join(images, "Tube.bmp"), "wb") as f:
            f.write(harness.bmp(side + 1, 1, 24, row + b"\0" * (-len(row) % 4)))
        wide = os.path.join(cls.folder, "site")
        subprocess.run([sys.executable, os.path.join(HERE, "..", "..", "src", "platform", "web",
                                                     "make_site.py"),
                        os.path.join(BUILD, "linked", "vermicor"), wide,
                        os.path.join(cls.folder, "Data"), os.path.join(BUILD, "web-icons")],
                       check=True)
        cls.cases = (
            ("without a tube", os.path.join(BUILD, "site-without-tube"),
             "vermicor: /vermicor/Data/images/Tube.bmp: No such file or directory"),
            ("a tube too wide", wide,
             f"vermicor: /vermicor/Data/images/Tube.bmp: image size {side + 1} x 1 exceeds the "
             f"largest texture side, {side}"),
        )

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_the_line_is_shown_and_the_tube_is_white(self):
        for name, site, line in self.cases:
            with self.subTest(name):
                self.server = Server(site)
                try:
                    self.open()
                    self.box()
                    self.answer("N")
                    self.window()
                    self.assertEqual(self.lines(), [line])
                    image = self.picture()
                    centre = image.crop((image.width // 3, 0, 2 * image.width // 3,
                                         image.height))
                    white = sum(1 for p in centre.getdata() if min(p) > 240)
                    self.assertGreater(white / (centre.width * centre.height), 0.2,
                                       "a white tube")
                    self.browser.key("Escape")
                    self.assertEqual(self.ended()[0], 0)
                finally:
                    self.server.close()


class SiteZip(PageTestCase):
    """cpack's zip is one folder holding one page that holds the program and its images (its
    links all inside it): unpacked, it runs from any static web host, and opened as a file
    (double-clicked), where a browser fetches nothing beside it."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vermicor-zip-")
        if os.environ.get("VERMICOR_WEB_ZIP"):
            cls.archive = os.path.abspath(os.environ["VERMICOR_WEB_ZIP"])
        else:
            subprocess.run(["cpack", "-G", "ZIP", "-B", cls.folder], cwd=BUILD, check=True,
                           stdout=subprocess.DEVNULL)
            (archive,) = [f for f in os.listdir(cls.folder) if f.endswith(".zip")]
            cls.archive = os.path.join(cls.folder, archive)
        with zipfile.ZipFile(cls.archive) as z:
            z.extractall(os.path.join(cls.folder, "host"))
        cls.server = Server(os.path.join(cls.folder, "host", f"vermicor-{VERSION}-web"))
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_the_zip_holds_one_page_that_runs_served_and_as_a_file(self):
        self.assertEqual(os.path.basename(self.archive), f"vermicor-{VERSION}-web.zip")
        with zipfile.ZipFile(self.archive) as z:
            self.assertEqual(z.namelist(), [f"vermicor-{VERSION}-web/index.html"])
        self.assertEqual(package_problems(os.path.join(self.folder, "host")), [])
        page = os.path.join(self.folder, "host", f"vermicor-{VERSION}-web", "index.html")
        with open(page, encoding="utf-8") as f:
            self.assertIn(f'<meta name="generator" content="Vermicor {VERSION}">', f.read())
        for where, url in (("served", self.server.url), ("file", "file://" + page)):
            with self.subTest(where):
                self.browser.navigate(url)
                self.assertEqual(self.box()["caption"], "Start FullScreen?")
                self.answer("N")
                assert_scene(self, self.picture() if self.window() else None)
                self.assertEqual(self.lines(), [])
                self.browser.key("Escape")
                self.assertEqual(self.ended()[0], 0)
                # Its Content-Security-Policy allows all it does.
                self.assertEqual(self.browser.warnings, [])


if __name__ == "__main__":
    BUILD = sys.argv.pop(1)
    VERSION = sys.argv.pop(1)
    unittest.main()
