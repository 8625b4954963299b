"""What every part of the harness shares: the program's caption, the test displays' modes, the
one way to wait for something, and the check for the tools a test file needs."""

import shutil
import time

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


def require(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        raise SystemExit(f"missing tools: {missing}")
