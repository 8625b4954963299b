"""The page in Firefox ESR under Xvfb (headless Firefox has no WebGL; under an X server it draws
on llvmpipe), driven over WebDriver BiDi: the picture renders and the keys work, and once
visited the site runs with its server gone.

Usage: test_firefox.py BUILD_FOLDER (the web build: site/ in it)"""
import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
import harness  # noqa: E402
from harness import Firefox, Server, assert_scene  # noqa: E402
from test_page import CANVAS  # noqa: E402

BUILD = None


class InFirefox(harness.TestCase):
    def setUp(self):
        self.server = harness.XServer()
        self.addCleanup(self.server.stop)
        self.site = Server(os.path.join(BUILD, "site"))
        self.addCleanup(self.site.close)
        self.firefox = Firefox(self.server)
        self.addCleanup(self.firefox.close)

    def picture(self):
        c = self.firefox.evaluate(CANVAS)
        shot = self.firefox.screenshot()
        return shot.crop((int(c["left"]) + 1, int(c["top"]) + 1,
                          int(c["left"] + c["cssWidth"]) - 1, int(c["top"] + c["cssHeight"]) - 1))

    def navigate(self):
        self.firefox.call("browsingContext.navigate", context=self.firefox.context,
                          url=self.site.url, wait="complete")

    def windowed(self):
        """The question asked and answered No: the window's first second."""
        ff = self.firefox
        self.assertEqual(ff.wait_for("document.querySelector('dialog[open] "
                                     ".vermicor-box-caption')?.textContent"),
                         "Start FullScreen?")
        ff.key("N")
        ff.wait_for("document.title === %r" % harness.CAPTION)
        time.sleep(1.0)

    def test_the_picture_renders_and_the_keys_work(self):
        ff = self.firefox
        self.navigate()
        self.windowed()
        c = ff.evaluate(CANVAS)
        self.assertEqual((c["width"], c["height"]), (312, 213))
        assert_scene(self, self.picture())
        ff.key("W")
        time.sleep(0.5)
        self.assertGreater(harness.dark_fraction(self.picture()), 0.4, "wire-frame")
        ff.key("Escape")
        self.assertEqual(ff.wait_for("window.vermicorStatus !== undefined && "
                                     "String(window.vermicorStatus)"), "0")

    def test_a_reload_without_the_server_runs_the_demo(self):
        self.navigate()
        # Once its worker has cached the site and controls the page.
        self.firefox.wait_for("(caches.keys().then(function(k) { window.kept = k; }), "
                              "navigator.serviceWorker.controller !== null && "
                              "(window.kept || []).length === 1)")
        self.site.close()
        self.navigate()
        self.windowed()
        assert_scene(self, self.picture())


if __name__ == "__main__":
    BUILD = sys.argv.pop(1)
    harness.require("Xvfb", "firefox-esr")
    unittest.main(verbosity=2)
