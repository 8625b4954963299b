"""The test harness, as the benchmarks use it: its private X servers, the demo, a fresh Wine
prefix, headless Chromium and the site's local server. bench/ imports the harness here alone,
so that where it lives is said once."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from harness import CAPTION, Browser, Demo, Prefix, Server, XServer  # noqa: E402
from harness.browser import CHROMIUM  # noqa: E402

__all__ = ["CAPTION", "CHROMIUM", "Browser", "Demo", "Prefix", "Server", "XServer"]
