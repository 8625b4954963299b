"""Firefox ESR on an X server's display (headless Firefox has no WebGL; under an X server it
draws on llvmpipe), with one page, driven over WebDriver BiDi."""
import base64
import io
import json
import subprocess
import tempfile
import threading
import time

import websocket
from PIL import Image

from .common import ProtocolClient, stop_browser, wait_for

# WebDriver's names for the keys the tests press.
KEYS = {"Escape": "\ue00c", "F1": "\ue031"}


class Firefox(ProtocolClient):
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
        except Exception:
            pass
        stop_browser(getattr(self, "ws", None), self.process, self.profile)

    def _reply(self, method, message):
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
        value = wait_for(lambda: self.evaluate(expression), timeout)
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
