"""The page in Firefox ESR under Xvfb (headless Firefox has no WebGL; under an X server it draws
on llvmpipe), driven over WebDriver BiDi: the picture renders and the keys work.

Usage: test_firefox.py BUILD_FOLDER (the web build: site/ in it)"""
import base64
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import websocket
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import harness  # noqa: E402
from browser import Server  # noqa: E402
from test_page import CANVAS, assert_scene  # noqa: E402

BUILD = None
# WebDriver's names for the keys the tests press.
KEYS = {"Escape": "\ue00c", "F1": "\ue031"}


class Firefox:
    """Firefox ESR on `server`'s display, with one page, over WebDriver BiDi."""

    def __init__(self, server):
        self.profile = tempfile.mkdtemp(prefix="vermicor-firefox-")
        self.process = subprocess.Popen(
            ["firefox-esr", "--remote-debugging-port=0", "--profile", self.profile,
             "--no-remote", "--width=1024", "--height=768", "about:blank"],
            env=server.env(), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        address = None
        deadline = time.monotonic() + 60
        while address is None and time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line and self.process.poll() is not None:
                break
            if "WebDriver BiDi listening on " in line:
                address = line.split("listening on ")[1].strip()
        if address is None:
            self.close()
            raise RuntimeError("firefox did not start its WebDriver BiDi server")
        # The rest of Firefox's output is read and dropped, so that it never blocks on a full
        # pipe.
        threading.Thread(target=self.process.stdout.read, daemon=True).start()
        self.ws = websocket.create_connection(address + "/session", timeout=30,
                                              suppress_origin=True)
        self.next_id = 0
        self.call("session.new", capabilities={})
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]

    def close(self):
        try:
            self.call("session.end")
            self.ws.close()
        except Exception:
            pass
        self.process.kill()
        self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def call(self, method, **params):
        self.next_id += 1
        ident = self.next_id
        self.ws.send(json.dumps({"id": ident, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") != ident:
                continue
            if message.get("type") == "error":
                raise RuntimeError("%s: %s" % (method, message.get("message")))
            return message["result"]

    def evaluate(self, expression):
        """The expression's value, through JSON."""
        result = self.call("script.evaluate", expression="JSON.stringify(%s)" % expression,
                           target={"context": self.context}, awaitPromise=True)
        if result["type"] != "success":
            raise RuntimeError("%s: %s" % (expression, result))
        value = result["result"].get("value")
        return None if value is None else json.loads(value)

    def wait_for(self, expression, timeout=20):
        value = harness.wait_for(lambda: self.evaluate(expression), timeout)
        if not value:
            raise AssertionError("timed out waiting for " + expression)
        return value

    def key(self, name, hold=0.05):
        value = KEYS.get(name, name.lower())
        self.call("input.performActions", context=self.context, actions=[{
            "type": "key", "id": "keyboard", "actions": [
                {"type": "keyDown", "value": value},
                {"type": "pause", "duration": int(hold * 1000)},
                {"type": "keyUp", "value": value}]}])

    def screenshot(self):
        data = self.call("browsingContext.captureScreenshot", context=self.context)["data"]
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")


class InFirefox(unittest.TestCase):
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

    def test_the_picture_renders_and_the_keys_work(self):
        ff = self.firefox
        ff.call("browsingContext.navigate", context=ff.context, url=self.site.url,
                wait="complete")
        self.assertEqual(ff.wait_for("document.querySelector('dialog[open] "
                                     ".vermicor-box-caption')?.textContent"),
                         "Start FullScreen?")
        ff.key("N")
        ff.wait_for("document.title === %r" % harness.CAPTION)
        time.sleep(1.0)
        c = ff.evaluate(CANVAS)
        self.assertEqual((c["width"], c["height"]), (312, 213))
        assert_scene(self, self.picture())
        ff.key("W")
        time.sleep(0.5)
        self.assertGreater(harness.dark_fraction(self.picture()), 0.4, "wire-frame")
        ff.key("Escape")
        self.assertEqual(ff.wait_for("window.vermicorStatus !== undefined && "
                                     "String(window.vermicorStatus)"), "0")


if __name__ == "__main__":
    BUILD = sys.argv.pop(1)
    harness.require("Xvfb", "firefox-esr")
    unittest.main(verbosity=2)
