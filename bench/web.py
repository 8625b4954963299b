"""The browser build's figures: the page's frame loop unthrottled in headless Chromium against
the Linux build's in the same 312 x 213 window, the time from navigation to the first frame,
and the weight of the site's files."""
import gzip
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
from browser import Browser, Server  # noqa: E402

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
  var drawArrays = WebGL2RenderingContext.prototype.drawArrays;
  WebGL2RenderingContext.prototype.drawArrays = function(m, f, c) {
    drew = true;
    return drawArrays.call(this, m, f, c);
  };
  var raf = window.requestAnimationFrame;
  window.requestAnimationFrame = function(callback) {
    if (drew && !window.times.frame) window.times.frame = performance.now();
    return raf.call(window, callback);
  };
})();
"""

# Counts the page's frames, and holds its loop between measurements so that it does not take
# the CPUs from the Linux build's runs.
COUNT_FRAMES = """
(function() {
  window.frames_ = 0;
  window.hold = null;
  var frame = vermicorPage.frame;
  vermicorPage.frame = function() {
    window.frames_++;
    return (window.hold ? window.hold.promise : Promise.resolve()).then(frame);
  };
})()
"""
PAUSE = "(function() { var h = {}; h.promise = new Promise(r => h.release = r); window.hold = h; })()"
RESUME = "(function() { var h = window.hold; window.hold = null; if (h) h.release(); })()"


def weight(site):
    """The largest file of the site, as it is and gzipped, in bytes."""
    sizes = []
    for name in sorted(os.listdir(site)):
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        sizes.append((name, len(data), len(gzip.compress(data, 9))))
    return sizes


def first_frame_ms(site, runs=5):
    """Milliseconds from navigation to the first frame, the user's answer left out."""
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
        return statistics.median(times)
    finally:
        browser.close()
        server.close()


def frame_rate_pairs(site, linux_rate, pinned, pairs, seconds=2.0):
    """Frames a second of the page's loop unthrottled and of the Linux build's, in alternating
    measurements; `linux_rate()` measures the Linux build once, `pinned` is the CPU prefix."""
    server = Server(site)
    browser = Browser(prefix=pinned)
    try:
        browser.navigate(server.url + "?frames=unthrottled")
        browser.wait_for("!!document.querySelector('dialog[open]')", 15)
        browser.key("N")
        browser.wait_for("document.title !== 'Vermicor' && vermicorPage.events.length === 0",
                         15)
        browser.evaluate(COUNT_FRAMES)
        time.sleep(1.0)  # warm-up, as the Linux side has one

        def page_rate():
            browser.evaluate(RESUME)
            time.sleep(0.3)
            start = browser.evaluate("window.frames_")
            time.sleep(seconds)
            rate = (browser.evaluate("window.frames_") - start) / seconds
            browser.evaluate(PAUSE)
            return rate

        browser.evaluate(PAUSE)
        page, linux = [], []
        for _ in range(pairs):
            linux.append(linux_rate())
            page.append(page_rate())
        return page, linux
    finally:
        browser.close()
        server.close()
