"""What every part of the harness shares: the program's caption, the test displays' modes, the
one way to wait for something, the check for the tools a test file needs, and the test case
that fails in its own time instead of hanging."""

import json
import shutil
import signal
import subprocess
import time
import unittest

CAPTION = "Dovrel's Vermicor OpenGL"
# The test servers' desktop mode and the demo's fullscreen mode.
DESKTOP, FULLSCREEN = (1024, 768), (640, 480)


def wait_for(predicate, timeout=10.0, step=0.05):
    """Polls `predicate` until it returns something true or `timeout` seconds pass."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


class TestCase(unittest.TestCase):
    """A test case that may take `timeout` seconds: past them it fails where it waits, with
    that place's stack and the case's name, and its clean-ups (the programs and servers it
    started) still run. So a hang fails in that time, not at the whole suite's CTest limit.
    A class whose cases need longer sets its own."""

    timeout = 60

    def run(self, result=None):
        def expired(signum, frame):
            raise TimeoutError(f"{self.id()} did not end within {self.timeout} s")

        before = signal.signal(signal.SIGALRM, expired)
        signal.alarm(self.timeout)
        try:
            return super().run(result)
        finally:
            signal.alarm(0)
            signal.signal(signal.SIGALRM, before)


def terminate(proc, timeout=10.0):
    """Ends a process as asked (SIGTERM), killing it when it is still there `timeout` seconds
    later; a process that has ended already is left alone."""
    if proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def require(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        raise SystemExit(f"missing tools: {missing}")


class ProtocolClient:
    """A browser driven over a JSON protocol on a WebSocket (Chromium's DevTools protocol,
    WebDriver BiDi): numbered requests, each answered by the message with its id; the messages
    between go to `_take`. A subclass sets `ws` and `next_id` and reads a reply in `_reply`."""

    def call(self, method, **params):
        self.next_id += 1
        ident = self.next_id
        self.ws.send(json.dumps({"id": ident, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == ident:
                return self._reply(method, message)
            self._take(message)

    def _take(self, message):
        pass


def stop_browser(ws, process, profile):
    """Closes a browser's protocol connection, ends the browser and removes its profile."""
    try:
        ws.close()
    except Exception:
        pass
    process.kill()
    process.wait()
    shutil.rmtree(profile, ignore_errors=True)
