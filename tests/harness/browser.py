"""Headless Chromium driven over the DevTools protocol, and a local web server for a site.

Chromium draws WebGL on SwiftShader, its software rasteriser. Keys are sent as the browser's
own input events (trusted, so they count as the user's gesture for fullscreen), pressed and
released as a person does.
"""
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

import websocket
from PIL import Image

from .common import ProtocolClient, stop_browser, wait_for

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "scripts"))
import serve  # noqa: E402

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"


class Server:
    """Serves `folder` on a free localhost port until closed, as scripts/serve.py serves the
    site (its precompressed files, its types)."""

    def __init__(self, folder):
        self.httpd = serve.server(folder)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# Key names as the DevTools protocol takes them: (key, code, Windows key code).
KEYS = {
    "Escape": ("Escape", "Escape", 27),
    "F1": ("F1", "F1", 112),
    "Return": ("Enter", "Enter", 13),
}


def key_fields(name):
    if name in KEYS:
        return KEYS[name]
    if len(name) == 1 and name.isalpha():
        return (name.lower(), "Key" + name.upper(), ord(name.upper()))
    raise ValueError("no such key: " + name)


class PageException(RuntimeError):
    """An expression evaluated in the page threw."""

    def __init__(self, expression, details):
        super().__init__("%s: %s" % (expression, details))
        self.description = details.get("exception", {}).get("description",
                                                            details.get("text", ""))


class Browser(ProtocolClient):
    """One headless Chromium with one page."""

    def __init__(self, width=1024, height=768, scale=1, prefix=(), args=()):
        """`prefix` runs Chromium through another program (taskset, for the benchmarks);
        `args` are more of Chromium's switches."""
        self.profile = tempfile.mkdtemp(prefix="vermicor-chromium-")
        args = [*prefix, CHROMIUM, "--headless=new", "--use-angle=swiftshader",
                "--enable-unsafe-swiftshader", "--remote-debugging-port=0",
                "--user-data-dir=" + self.profile, "--no-first-run",
                "--no-default-browser-check",
                "--window-size=%d,%d" % (width, height),
                "--force-device-scale-factor=%s" % scale, *args, "about:blank"]
        if os.geteuid() == 0:
            args.insert(len(prefix) + 1, "--no-sandbox")
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while not (os.path.exists(port_file) and open(port_file).read().count("\n") >= 1):
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.close()
                raise RuntimeError("chromium did not start")
            time.sleep(0.05)
        port = int(open(port_file).read().split("\n")[0])
        targets = self._json("http://127.0.0.1:%d/json/list" % port)
        page = next(t for t in targets if t["type"] == "page")
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=30,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.console = []
        self.warnings = []  # every warning and error of the page's console
        self.call("Runtime.enable")
        self.call("Log.enable")
        self.call("Page.enable")

    @staticmethod
    def _json(url):
        import urllib.request
        deadline = time.monotonic() + 10
        while True:
            try:
                with urllib.request.urlopen(url) as reply:
                    return json.load(reply)
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)

    def close(self):
        stop_browser(getattr(self, "ws", None), self.process, self.profile)

    def _take(self, message):
        if message.get("method") == "Runtime.consoleAPICalled":
            args = message["params"]["args"]
            text = " ".join(str(a.get("value", "")) for a in args)
            self.console.append(text)
            if message["params"]["type"] in ("warning", "error", "assert"):
                self.warnings.append("console.%s: %s" % (message["params"]["type"], text))
        elif message.get("method") == "Runtime.exceptionThrown":
            details = message["params"]["exceptionDetails"]
            text = "exception: " + details.get("exception", {}).get(
                "description", details.get("text", ""))
            self.console.append(text)
            self.warnings.append(text)
        elif message.get("method") == "Log.entryAdded":
            entry = message["params"]["entry"]
            if entry["level"] in ("warning", "error"):
                self.warnings.append("%s %s: %s %s" % (entry["source"], entry["level"],
                                                       entry["text"], entry.get("url", "")))
        elif "method" in message:
            self.events.append(message)

    def _reply(self, method, message):
        if "error" in message:
            raise RuntimeError("%s: %s" % (method, message["error"]))
        return message.get("result", {})

    def pump(self, seconds):
        """Takes the browser's messages for `seconds`."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.evaluate("0")
            time.sleep(0.02)

    def evaluate(self, expression, gesture=False):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True, userGesture=gesture)
        if "exceptionDetails" in result:
            raise PageException(expression, result["exceptionDetails"])
        return result["result"].get("value")

    def wait_for(self, expression, timeout=15, what=None):
        """Waits until `expression` is true in the page; returns its value. An expression that
        throws is not true yet: the page may still be loading what it reads (a frame's
        document, say); the last exception is told if the wait runs out."""
        thrown = []

        def value():
            try:
                return self.evaluate(expression)
            except PageException as e:
                thrown[:] = [e]
                return None

        found = wait_for(value, timeout, step=0.03)
        if not found:
            raise AssertionError("timed out waiting for %s; console: %s%s" % (
                what or expression, self.console[-10:],
                "; last thrown: %s" % thrown[0].description if thrown else ""))
        return found

    def navigate(self, url):
        self.console = []
        self.warnings = []
        self.call("Page.navigate", url=url)

    def key(self, name, hold=0.05):
        """Presses and releases a key, as a person does: held `hold` seconds, and on until the
        program has taken the press from the page's queue. The program reads its keys' state
        once a frame, so a press and release that reach it in one delivery of its events are
        lost to it, as a tap shorter than one slow frame is."""
        key, code, vk = key_fields(name)
        fields = dict(key=key, code=code, windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk)
        text = key if len(key) == 1 else ("\r" if key == "Enter" else "")
        self.call("Input.dispatchKeyEvent", type="keyDown" if text else "rawKeyDown",
                  text=text, **fields)
        time.sleep(hold)
        wait_for(lambda: self.evaluate(
            "!window.vermicorPage || vermicorPage.events.length === 0"), 5, step=0.01)
        self.call("Input.dispatchKeyEvent", type="keyUp", **fields)

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      clickCount=1)

    def emulate_phone(self, width=390, height=844, scale=3):
        """From the next page on, a phone's screen (CSS px, device pixels per CSS px) and its
        touch screen: `(pointer: coarse)` matches."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=True)
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def tap(self, x, y, hold=0.05):
        """A finger's tap at (x, y) CSS px."""
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        time.sleep(hold)
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def drag(self, start, end, touch=False, steps=5):
        """A press at `start`, moved in `steps` to `end` and released there (CSS px), by the
        mouse's left button or by a finger."""
        (x0, y0), (x1, y1) = start, end
        points = [(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)
                  for i in range(steps + 1)]
        if touch:
            self.call("Input.dispatchTouchEvent", type="touchStart",
                      touchPoints=[{"x": x0, "y": y0}])
            for x, y in points[1:]:
                self.call("Input.dispatchTouchEvent", type="touchMove",
                          touchPoints=[{"x": x, "y": y}])
            # The finger held still before it lifts, as when a window is put down: a finger
            # that lifts while moving flings, and the next tap only stops the fling.
            time.sleep(0.15)
            self.call("Input.dispatchTouchEvent", type="touchMove",
                      touchPoints=[{"x": x1, "y": y1}])
            self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
            return
        self.call("Input.dispatchMouseEvent", type="mousePressed", x=x0, y=y0, button="left",
                  buttons=1, clickCount=1)
        for x, y in points[1:]:
            self.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y, button="left",
                      buttons=1)
        self.call("Input.dispatchMouseEvent", type="mouseReleased", x=x1, y=y1, button="left",
                  buttons=0, clickCount=1)

    def set_hidden(self, hidden):
        """Hides the page as a minimised window hides it, or shows it again."""
        window = self.call("Browser.getWindowForTarget")["windowId"]
        self.call("Browser.setWindowBounds", windowId=window,
                  bounds={"windowState": "minimized" if hidden else "normal"})

    def screenshot(self):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")
