"""The page draws the program's picture: its first frame (frame time 0, so the same picture on
every platform) against the Linux build's first frame, and a deliberately broken GL adapter
(the normal given once per face taken as a vertex) must fail the same comparison.

Usage: test_fidelity.py WEB_BUILD LINUX_BUILD (the Linux build's vermicor and
tests/sdl/libfirst_frame.so; skipped, 77, without them)"""
import base64
import os
import sys
import unittest

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import harness  # noqa: E402
from harness import Browser, Server  # noqa: E402

WEB = LINUX = None

# The mean difference per channel (0..255) the page's first frame may have from the Linux
# build's. Two software rasterisers draw it, SwiftShader in Chromium and llvmpipe on Linux,
# which may round texel positions and triangle edges differently. Measured on this machine:
# 0.11. The faults the bound must see measured 54.7 (a normal taken as a vertex garbles the
# cube) and 32.8 (BGR rows not swizzled: red and blue swapped). 2.0 leaves the rasterisers
# eighteen times the measured difference and still sees a fault that changes one channel in a
# fifteenth of the picture.
THRESHOLD = 2.0

# Before the page's own scripts: keeps the WebGL contexts the page makes, and when the page
# first waits for a frame after drawing, reads the frame back (the drawing buffer still holds
# it then).
CAPTURE = """
(function() {
  var contexts = [], drew = false;
  var getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function(kind, options) {
    var gl = getContext.call(this, kind, options);
    if (gl && kind === 'webgl2' && contexts.indexOf(gl) < 0) contexts.push(gl);
    return gl;
  };
  ['drawArrays', 'drawElements'].forEach(function(name) {
    var draw = WebGL2RenderingContext.prototype[name];
    WebGL2RenderingContext.prototype[name] = function() {
      drew = true;
      return draw.apply(this, arguments);
    };
  });
  var raf = window.requestAnimationFrame;
  window.requestAnimationFrame = function(callback) {
    if (drew && !window.firstFrame) {
      var gl = contexts[contexts.length - 1];
      var w = gl.drawingBufferWidth, h = gl.drawingBufferHeight;
      var pixels = new Uint8Array(w * h * 4);
      gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      var text = '';
      for (var i = 0; i < pixels.length; i += 8192)
        text += String.fromCharCode.apply(null, pixels.subarray(i, i + 8192));
      window.firstFrame = [w, h, btoa(text)];
    }
    return raf.call(window, callback);
  };
})();
"""


def page_first_frame(site):
    server = Server(site)
    browser = Browser()
    try:
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=CAPTURE)
        browser.navigate(server.url)
        browser.wait_for("!!document.querySelector('dialog[open]')", 15, "the start-up box")
        browser.key("N")
        w, h, data = browser.wait_for("window.firstFrame", 15, "the first frame")
        image = Image.frombytes("RGBA", (w, h), base64.b64decode(data)).convert("RGB")
        return image.transpose(Image.Transpose.FLIP_TOP_BOTTOM)  # GL's rows are bottom first
    finally:
        browser.close()
        server.close()


class Fidelity(harness.DemoTestCase):
    def test_the_first_frame_is_the_linux_builds_and_a_broken_adapter_is_seen(self):
        linux = self.first_frame(LINUX)
        page = page_first_frame(os.path.join(WEB, "site"))
        broken = page_first_frame(os.path.join(WEB, "site-broken"))
        self.assertEqual(page.size, linux.size)
        self.assertEqual(page.size, (312, 213))
        right, wrong = harness.mean_difference(page, linux), harness.mean_difference(broken, linux)
        print("mean difference per channel: page %.2f, broken adapter %.2f (bound %.1f)" %
              (right, wrong, THRESHOLD))
        if os.environ.get("VERMICOR_FIDELITY_DIR"):
            folder = os.environ["VERMICOR_FIDELITY_DIR"]
            for name, image in (("linux", linux), ("page", page), ("broken", broken)):
                image.save(os.path.join(folder, name + ".png"))
        self.assertLess(right, THRESHOLD)
        self.assertGreater(wrong, THRESHOLD)


if __name__ == "__main__":
    WEB, LINUX = sys.argv.pop(1), sys.argv.pop(1)
    if not os.path.exists(os.path.join(LINUX, "tests", "sdl", "libfirst_frame.so")):
        print("skipped: no Linux build with the first-frame shim at " + LINUX)
        sys.exit(77)
    harness.require("Xvfb", "xdotool", "xwininfo")
    unittest.main(verbosity=2)
