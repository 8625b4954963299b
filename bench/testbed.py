"""The test harness, as the benchmarks use it: its private X servers, the demo, a fresh Wine
prefix, headless Chromium and the site's local server. bench/ imports the harness here alone,
so that where it lives is said once."""
import importlib
import os
import sys

TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests")
# The harness's modules, each as its path under tests/ (its folder goes on sys.path).
MODULES = ("e2e/harness", "wine/wine_run", "web/browser")


def _load():
    names = {}
    for place in MODULES:
        folder, module = os.path.split(place)
        sys.path.insert(0, os.path.join(TESTS, folder))
        names.update(vars(importlib.import_module(module)))
    return names


_names = _load()
CAPTION, Demo, XServer, Prefix, Browser, Server = (
    _names[name] for name in ("CAPTION", "Demo", "XServer", "Prefix", "Browser", "Server"))
