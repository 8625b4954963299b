"""The site as an app, in headless Chromium: installable, offline once visited, a new build served
taking the place of the old one whole, and light: its weight, and its precompressed files served
with their encoding.

Usage: test_site.py BUILD_FOLDER (the web build: site/ and site-without-tube/ in it)"""
import base64
import gzip
import hashlib
import io
import json
import os
import shutil
import sys
import tempfile
import unittest
import urllib.parse
import urllib.request

import brotli
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
import test_page  # noqa: E402
from harness import Browser, Server, assert_scene  # noqa: E402

BUILD = None
# What a first visit transfers (the page, what it fetches, the worker and what the worker
# keeps), each file as a host that serves our .br (.gz) files sends it, at most this many bytes.
FIRST_VISIT_AT_MOST = {".br": 150_000, ".gz": 170_000}
# What the worker does not keep: the hosts' files, the icons only an install fetches.
NOT_KEPT = ("_headers", ".htaccess", "icon-512.png", "icon-maskable-512.png")

VERSION = "document.querySelector('meta[name=\"vermicor-version\"]').content"
# The caches' names once the page's service worker is active and controls the page.
CACHES = """navigator.serviceWorker.ready.then(function(registration) {
  return new Promise(function(done) {
    var look = function() {
      if (!navigator.serviceWorker.controller) return setTimeout(look, 20);
      caches.keys().then(done);
    };
    look();
  });
})"""
# Each cached file's path and the SHA-256 of its bytes.
CACHED = """caches.open(%r).then(function(cache) {
  return cache.keys().then(function(requests) {
    return Promise.all(requests.map(function(request) {
      return cache.match(request).then(function(reply) { return reply.arrayBuffer(); })
        .then(function(bytes) { return crypto.subtle.digest('SHA-256', bytes); })
        .then(function(digest) {
          return [new URL(request.url).pathname.substring(1),
                  btoa(String.fromCharCode.apply(null, new Uint8Array(digest)))];
        });
    }));
  });
})"""


def site_files(site):
    """The site's own files (not their precompressed copies), by path."""
    return sorted(os.path.relpath(os.path.join(root, name), site)
                  for root, _, names in os.walk(site) for name in names
                  if not name.endswith((".gz", ".br")))


def sha256(path):
    with open(path, "rb") as f:
        return base64.b64encode(hashlib.sha256(f.read()).digest()).decode()


def kept(site, prefix=""):
    """What the worker of `site` keeps: every file but itself, the hosts' files and the
    install's icons, the page as the scope's root (paths under `prefix`)."""
    return {prefix + ("" if name == "index.html" else name): sha256(os.path.join(site, name))
            for name in site_files(site) if name != "sw.js" and name not in NOT_KEPT}


def cache_name(scope, version):
    """The cache the worker of `scope` (a URL) keeps `version` in."""
    return "vermicor %s %s" % (scope, version)


class SiteTestCase(test_page.PageTestCase):
    maxDiff = None

    def run_scene(self, white_tube=False):
        """The question answered No, the scene drawn (without the tube's image when
        `white_tube`); the program's lines, once it has ended."""
        self.box()
        self.answer("N")
        self.window()
        if not white_tube:
            assert_scene(self, self.picture())
        lines = self.lines()
        self.browser.key("Escape")
        self.assertEqual(self.ended()[0], 0)
        return lines

    def cached(self):
        """The site's caches, once its worker controls the page: {name: {path: sha256}}."""
        names = self.browser.evaluate(CACHES)
        return {name: dict(self.browser.evaluate(CACHED % name)) for name in names}


class Installable(SiteTestCase):
    def test_the_manifest_and_its_icons_make_it_installable(self):
        self.open()
        self.box()
        manifest = self.browser.call("Page.getAppManifest")
        self.assertEqual(manifest.get("errors"), [])
        self.assertTrue(manifest["url"].endswith("/manifest.webmanifest"))
        data = json.loads(manifest["data"])
        self.assertEqual((data["name"], data["short_name"], data["display"]),
                         ("Vermicor", "Vermicor", "standalone"))
        for key in ("background_color", "theme_color", "start_url", "description"):
            self.assertIn(key, data)
        icons = {(icon["sizes"], icon["purpose"]): icon["src"] for icon in data["icons"]}
        self.assertEqual(sorted(icons), [("192x192", "any"), ("512x512", "any"),
                                         ("512x512", "maskable")])
        favicon = self.browser.evaluate("document.querySelector('link[rel=icon]').href")
        for (sizes, purpose), src in list(icons.items()) + [(("32x32", "favicon"), favicon)]:
            with self.subTest(src):
                with urllib.request.urlopen(urllib.parse.urljoin(self.server.url, src)) as reply:
                    image = Image.open(io.BytesIO(reply.read()))
                self.assertEqual("%dx%d" % image.size, sizes)
                corner = image.convert("RGBA").getpixel((0, 0))
                # A maskable icon is cropped to the launcher's shape: it must fill its square.
                self.assertEqual(corner[3] == 255, purpose == "maskable", corner)
        self.answer("N")
        self.window()
        self.wait_installable()
        self.browser.key("Escape")
        self.assertEqual(self.ended()[0], 0)

    def wait_installable(self):
        # Chromium looks at the worker too, which registers once the page has its files.
        self.browser.evaluate(CACHES)
        errors = self.browser.call("Page.getInstallabilityErrors")["installabilityErrors"]
        self.assertEqual(errors, [])


class Offline(SiteTestCase):
    """Once visited, the site runs with its server gone."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vermicor-site-")
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def serve(self, site):
        """Serves a copy of `site` at the folder, in place of what was there."""
        shutil.rmtree(self.folder)
        shutil.copytree(os.path.join(BUILD, site), self.folder)

    def first_visit(self):
        """The site served, visited and run: its version, once its worker has cached it."""
        self.serve("site")
        self.server = Server(self.folder)
        self.open()
        version = self.browser.wait_for(VERSION)
        self.assertEqual(self.run_scene(), [])
        cached = self.cached()
        name = cache_name(self.server.url, version)
        self.assertEqual(list(cached), [name])
        self.assertEqual(cached[name], kept(self.folder))
        return version

    def test_a_reload_without_the_server_runs_the_demo(self):
        try:
            self.first_visit()
        finally:
            self.server.close()
        self.open()  # the same address, nobody there
        self.assertEqual(self.run_scene(), [])
        self.assertEqual(self.browser.warnings, [])

    def test_a_new_build_served_replaces_the_old_one_whole(self):
        try:
            old = self.first_visit()

            # The build without its Tube image is another build: it says so when it runs.
            self.serve("site-without-tube")
            self.open()
            self.assertEqual(self.browser.wait_for(VERSION), old, "the visit after: the old")
            self.assertEqual(self.run_scene(), [])
            with open(os.path.join(self.folder, "sw.js")) as f:
                new = json.loads(f.read().split("var VERSION = ")[1].split(";")[0])
            self.assertNotEqual(new, old)
            name = cache_name(self.server.url, new)
            self.browser.wait_for("caches.keys().then(k => k.length === 1 && k[0] === %r)"
                                  % name, 10, "the new build's cache alone")
            cached = self.cached()[name]
            self.assertEqual(cached, kept(self.folder))

            self.open()
            self.assertEqual(self.browser.wait_for(VERSION), new, "then the new one")
            self.assertEqual(self.run_scene(white_tube=True), [
                "vermicor: /vermicor/Data/images/Tube.bmp: No such file or directory"])
        finally:
            self.server.close()


class Light(unittest.TestCase):
    """What a visitor downloads, and how the site's server sends it."""

    def test_a_first_visit_is_at_most_150_kb_with_brotli_170_kb_with_gzip(self):
        site = os.path.join(BUILD, "site")
        visited = set(kept(site)) | {"sw.js", "manifest.webmanifest", "icon-32.png"}
        for suffix, at_most in FIRST_VISIT_AT_MOST.items():
            sizes = {}
            for name in visited:
                path = os.path.join(site, name or "index.html")
                sizes[name] = os.path.getsize(path + suffix if os.path.exists(path + suffix)
                                              else path)
            with self.subTest(suffix):
                print("first visit, %s copies: %d bytes" % (suffix, sum(sizes.values())),
                      file=sys.stderr)
                self.assertLessEqual(sum(sizes.values()), at_most, sizes)

    def test_each_file_is_served_precompressed_as_the_browser_takes_it(self):
        site = os.path.join(BUILD, "site")
        server = Server(site)
        cases = (("br, gzip", "br", brotli.decompress), ("gzip, deflate", "gzip", gzip.decompress),
                 ("identity", None, lambda b: b))
        try:
            data = [name for name in site_files(site) if name.startswith("Data/")]
            for name in ["", "index.js", "index.wasm"] + data:
                with open(os.path.join(site, name or "index.html"), "rb") as f:
                    original = f.read()
                for accepted, encoding, decode in cases:
                    with self.subTest(name=name, accepted=accepted):
                        request = urllib.request.Request(server.url + name,
                                                         headers={"Accept-Encoding": accepted})
                        with urllib.request.urlopen(request) as reply:
                            self.assertEqual(reply.headers.get("Content-Encoding"), encoding)
                            self.assertEqual(reply.headers["Vary"], "Accept-Encoding")
                            self.assertEqual(decode(reply.read()), original)
                            if name == "index.wasm":
                                self.assertEqual(reply.headers["Content-Type"],
                                                 "application/wasm")
        finally:
            server.close()


if __name__ == "__main__":
    BUILD = test_page.BUILD = sys.argv.pop(1)
    unittest.main()
