"""Runs the browser build for the report: the page's frame loop unthrottled in headless Chromium,
in slices as the Linux build's in the same 312 x 213 window, and the WebGL 2 yardstick's
(bench/page/yardstick.cpp) likewise; the time from navigation to the first frame, the sizes
of the site's files, and Lighthouse's scores."""
import gzip
import json
import os
import subprocess
import tempfile
import time

import brotli

from tests_harness import CHROMIUM, Browser, Server

# Before the page's scripts: when the start-up box opens, when it is answered, and when the
# page first waits for a frame after drawing one.
TIMES = """
(function() {
  window.times = {};
  var showModal = HTMLDialogElement.prototype.showModal;
  HTMLDialogElement.prototype.showModal = function() {
    if (!window.times.box) window.times.box = performance.now();
    return showModal.call(this);
  };
  window.addEventListener('keydown', function() {
    if (!window.times.answer) window.times.answer = performance.now();
  }, true);
  var drew = false;
  ['drawArrays', 'drawElements'].forEach(function(name) {
    var draw = WebGL2RenderingContext.prototype[name];
    WebGL2RenderingContext.prototype[name] = function() {
      drew = true;
      return draw.apply(this, arguments);
    };
  });
  var raf = window.requestAnimationFrame;
  window.requestAnimationFrame = function(callback) {
    if (drew && !window.times.frame) window.times.frame = performance.now();
    return raf.call(window, callback);
  };
})();
"""

# Counts the page's frames and holds its loop between slices, so that it leaves the CPUs to the
# Linux build's. The page's WebGL calls only queue commands for Chromium's GPU process, which
# falls up to most of a second behind: a slice ends when the program has asked for its next
# frame and the GPU process has drawn everything before it, so that the slice pays for its own
# drawing and the Linux build's next slice does not. A one-pixel readback waits for that; WebGL's
# finish() returned while the GPU process still had 0.7 s of work queued.
COUNT_FRAMES = """
(function() {
  window.frameCount = 0;
  window.hold = null;
  window.parked = null;
  var frame = vermicorPage.frame;
  vermicorPage.frame = function() {
    window.frameCount++;
    if (window.parked) {
      var parked = window.parked;
      window.parked = null;
      parked();
    }
    return (window.hold ? window.hold.promise : Promise.resolve()).then(frame);
  };
})()
"""
PAUSE = """
new Promise(function(done) {
  var hold = {};
  hold.promise = new Promise(function(release) { hold.release = release; });
  window.hold = hold;
  window.parked = function() {
    var gl = document.querySelector('canvas').getContext('webgl2');
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
    done([window.frameCount, performance.now()]);
  };
})
"""
RESUME = """
(function() {
  var hold = window.hold;
  window.hold = null;
  var at = [window.frameCount, performance.now()];
  if (hold) hold.release();
  return at;
})()
"""


def weight(site):
    """Each file of the site as (name, bytes, gzipped bytes, brotli bytes): as a host sends it
    that serves the site's precompressed copies, and an icon (compressed already) as it is."""
    sizes = []
    for root, _, names in sorted(os.walk(site)):
        for name in sorted(names):
            if name.endswith((".gz", ".br")):
                continue
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                data = f.read()
            packed = []
            for suffix, compress in ((".gz", lambda d: gzip.compress(d, 9)),
                                     (".br", brotli.compress)):
                if os.path.exists(path + suffix):
                    packed.append(os.path.getsize(path + suffix))
                elif name.endswith(".png"):
                    packed.append(len(data))
                else:
                    packed.append(len(compress(data)))
            sizes.append((os.path.relpath(path, site), len(data), *packed))
    return sizes


# Lighthouse 12.8 from npm (scripts/bench.sh installs it into build/lighthouse), on Debian's
# Chromium with SwiftShader's WebGL, as the tests run it.
LIGHTHOUSE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build",
                          "lighthouse", "node_modules", ".bin", "lighthouse")
CATEGORIES = ("performance", "accessibility", "best-practices", "seo")


def lighthouse(site, preset, runs=2):
    """Lighthouse's four scores of the site served as scripts/serve.py serves it, under its
    `preset` ("desktop", or "mobile": a phone on a slow network and CPU, simulated), in each of
    `runs` runs; with the console's errors and warnings that it saw."""
    server = Server(site)
    flags = "--headless=new --use-angle=swiftshader --enable-unsafe-swiftshader"
    if os.geteuid() == 0:
        flags += " --no-sandbox"
    results = []
    try:
        for _ in range(runs):
            with tempfile.TemporaryDirectory(prefix="vermicor-lighthouse-") as folder:
                report = os.path.join(folder, "report.json")
                command = [LIGHTHOUSE, server.url, "--quiet", "--output=json",
                           "--output-path=" + report, "--chrome-flags=" + flags]
                if preset == "desktop":
                    command.append("--preset=desktop")
                subprocess.run(command, check=True, env={**os.environ, "CHROME_PATH": CHROMIUM},
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                with open(report) as f:
                    data = json.load(f)
            console = data["audits"]["errors-in-console"].get("details", {}).get("items", [])
            results.append(({c: data["categories"][c]["score"] for c in CATEGORIES},
                            [item.get("description", "") for item in console]))
    finally:
        server.close()
    return results


def first_frames(site, runs=5):
    """Milliseconds from navigation to the first frame, the user's answer left out, of each of
    `runs` navigations."""
    server = Server(site)
    browser = Browser()
    try:
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=TIMES)
        times = []
        for _ in range(runs):
            browser.navigate(server.url)
            browser.wait_for("!!document.querySelector('dialog[open]')", 15)
            browser.key("N")
            t = browser.wait_for("window.times.frame && window.times", 15)
            times.append(t["box"] + (t["frame"] - t["answer"]))
        return times
    finally:
        browser.close()
        server.close()


class FrameLoopPage:
    """A page's frame loop unthrottled, measured in slices; between slices its loop waits.
    `prefix` runs Chromium through another program (taskset). A page that writes a line
    "vermicor: ..." before it is ready is refused, as the native frame loops are: its frames
    would be drawn without what the line names."""

    def __init__(self, site, prefix=()):
        self.server = Server(site)
        self.browser = Browser(prefix=prefix)
        try:
            self.start()
            reported = [line for line in self.browser.console if line.startswith("vermicor:")]
            if reported:
                raise RuntimeError(f"{site} did not start" + "".join(f"\n{line}"
                                                                      for line in reported))
            self.browser.evaluate(COUNT_FRAMES)
            time.sleep(1.0)  # the warm-up, as the native programs have one
            self.browser.evaluate(PAUSE)
        except BaseException:
            self.close()
            raise

    def rate(self, ms):
        """Frames a second over a slice of about `ms` milliseconds, timed by the page's clock."""
        n0, t0 = self.browser.evaluate(RESUME)
        time.sleep(ms / 1000)
        n1, t1 = self.browser.evaluate(PAUSE)
        return (n1 - n0) / ((t1 - t0) / 1000)

    def close(self):
        self.browser.close()
        self.server.close()


class UnthrottledPage(FrameLoopPage):
    """The demo's page in its 312 x 213 window, the start-up box answered "No"."""

    def start(self):
        self.browser.navigate(self.server.url + "?frames=unthrottled")
        self.browser.wait_for("!!document.querySelector('dialog[open]')", 15)
        self.browser.key("N")
        self.browser.wait_for(
            "document.title !== 'Vermicor' && vermicorPage.events.length === 0", 15)


class YardstickPage(FrameLoopPage):
    """The WebGL 2 yardstick's page: the same frame in a 312 x 213 canvas."""

    def start(self):
        self.browser.navigate(self.server.url)
        status = self.browser.wait_for(
            "window.yardstickStatus !== undefined && String(window.yardstickStatus)", 15)
        self.browser.pump(0.1)  # the lines it wrote, for the caller to pass on
        if status != "0":
            raise RuntimeError("the yardstick did not start" + "".join(
                f"\n{line}" for line in self.browser.console if line.startswith("vermicor:")))
