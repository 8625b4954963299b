"""Runs the platform contract page in headless Chromium; its exit status is this script's.

Usage: run_contract.py SITE_FOLDER"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import Browser, Server  # noqa: E402


def main():
    server = Server(sys.argv[1])
    browser = Browser()
    try:
        browser.navigate(server.url)
        browser.wait_for("typeof Module !== 'undefined' && Module.calledRun === true", 30,
                         "the contract page to load")
        # The start is the user's gesture, which the fullscreen case needs.
        browser.evaluate("setTimeout(function() { callMain([]); }, 0)", gesture=True)
        status = browser.wait_for("window.vermicorStatus !== undefined && "
                                  "String(window.vermicorStatus)", 90, "the tests to end")
        print("\n".join(browser.console))
        return int(status)
    finally:
        browser.close()
        server.close()


if __name__ == "__main__":
    sys.exit(main())
