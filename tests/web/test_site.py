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
import re
import shutil
import subprocess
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


class SubPaths(SiteTestCase):
    """Two builds at two paths of one origin: each its own cache and app, each running offline
    after the other was visited."""

    PATHS = {"site": "games/vermicor/", "site-without-tube": "games/vermicor-beta/"}

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vermicor-paths-")
        for site, path in cls.PATHS.items():
            shutil.copytree(os.path.join(BUILD, site), os.path.join(cls.root, path))
        cls.server = Server(cls.root)
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()
        shutil.rmtree(cls.root, ignore_errors=True)

    def visit(self, site):
        """The build at its path visited and run; its cache's name and its app's id."""
        path = self.PATHS[site]
        self.open(path)
        lines = self.run_scene(white_tube=site != "site")
        self.assertEqual(lines, [] if site == "site" else [
            "vermicor: /vermicor/Data/images/Tube.bmp: No such file or directory"])
        version = self.browser.wait_for(VERSION)
        name = cache_name(self.server.url + path, version)
        cached = self.cached()
        self.assertEqual(cached[name], kept(os.path.join(self.root, path), path))
        return name, self.browser.call("Page.getAppId").get("appId")

    def test_two_builds_keep_their_own_caches_and_ids_and_run_offline(self):
        first, first_id = self.visit("site")
        second, second_id = self.visit("site-without-tube")
        self.assertEqual(sorted(self.cached()), sorted([first, second]))
        self.assertEqual((first_id, second_id), (self.server.url + self.PATHS["site"],
                                                 self.server.url + self.PATHS["site-without-tube"]))
        self.server.close()
        for site in ("site", "site-without-tube"):
            with self.subTest(offline=site):
                self.open(self.PATHS[site])
                self.run_scene(white_tube=site != "site")
        # The beta's one line, its missing image, and nothing else.
        self.assertEqual(set(self.browser.warnings), {
            "console.error: vermicor: /vermicor/Data/images/Tube.bmp: No such file or directory"})


MIXED_LINE = "document.getElementById('vermicor-mixed')"


class Uploads(SiteTestCase):
    """A new build uploaded over the old one, file by file in the worst orders, met by a first
    visit at each step: the page runs one build whole, or says in one line that its files do
    not belong together, and offers to reload."""

    timeout = 120
    GROUPS = ("index.html", "index.js", "index.wasm", "sw.js", "Data")
    # What of the new build is up already, and what a first visit then does: runs the old build
    # (its worker, the new one, cannot install, and says why), says it is mixed, or runs the new.
    STEPS = ((("sw.js",), "old"),
             (("index.html",), "mixed"),
             (("index.html", "sw.js"), "mixed"),
             (("index.js", "index.wasm"), "mixed"),
             (("index.html", "index.js"), "mixed"),
             (("index.html", "index.js", "index.wasm", "sw.js"), "mixed"),
             (("Data",), "mixed"),
             (GROUPS, "new"))

    @classmethod
    def setUpClass(cls):
        """The new build: another program (the broken GL's), another index.js, another image."""
        cls.folder = tempfile.mkdtemp(prefix="vermicor-uploads-")
        linked = os.path.join(cls.folder, "linked")
        shutil.copytree(os.path.join(BUILD, "linked", "vermicor_site_broken"), linked)
        with open(os.path.join(linked, "index.js"), "a") as f:
            f.write("\n// the next build\n")
        data = os.path.join(cls.folder, "Data")
        shutil.copytree(os.path.join(BUILD, "Data"), data)
        with open(os.path.join(data, "images", "background.bmp"), "r+b") as f:
            f.seek(1000)
            f.write(b"\xff\x00\xff")
        cls.new = os.path.join(cls.folder, "new")
        subprocess.run([sys.executable, os.path.join(HERE, "..", "..", "src", "platform", "web",
                                                     "make_site.py"),
                        linked, cls.new, data, os.path.join(BUILD, "web-icons")], check=True)
        cls.old = os.path.join(BUILD, "site")
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def upload(self, folder, groups):
        """The new build's `groups` of files (with their copies) over what `folder` holds."""
        for group in groups:
            for name in os.listdir(self.new) if group != "Data" else ["Data"]:
                if name == group or name.startswith(group + "."):
                    source = os.path.join(self.new, name)
                    if os.path.isdir(source):
                        shutil.copytree(source, os.path.join(folder, name), dirs_exist_ok=True)
                    else:
                        shutil.copy(source, os.path.join(folder, name))

    def version(self, site):
        with open(os.path.join(site, "index.html")) as f:
            return f.read().split('name="vermicor-version" content="')[1].split('"')[0]

    def test_a_half_done_upload_never_runs_a_mixture(self):
        for groups, outcome in self.STEPS:
            with self.subTest(up=groups):
                folder = os.path.join(self.folder, "served-" + "-".join(groups))
                shutil.copytree(self.old, folder)
                self.upload(folder, groups)
                # A server of its own: another origin, which the browser has never seen.
                self.server = Server(folder)
                try:
                    self.open()
                    if outcome == "mixed":
                        self.browser.wait_for("!%s.hidden" % MIXED_LINE, 15, "the mixed line")
                        line = self.browser.evaluate(MIXED_LINE + ".firstChild.textContent")
                        self.assertRegex(line, r"^vermicor: \S+ is not of this page's build")
                        self.assertIn("console.error: " + line, self.browser.warnings)
                        if "Data" not in groups[-1:] and len(groups) < 4:
                            self.assertIsNone(self.browser.evaluate(test_page.BOX))
                        continue
                    self.box()
                    built = self.old if outcome == "old" else self.new
                    self.assertEqual(self.browser.evaluate(VERSION), self.version(built))
                    if outcome == "old":
                        test_page.harness.wait_for(lambda: self.browser.pump(0.1) or any(
                            "the site is not kept for offline use: " in w
                            for w in self.browser.warnings), 15)
                        self.assertTrue(any(re.search(r"not kept for offline use: \S+ is not "
                                                      r"of this build", w)
                                            for w in self.browser.warnings),
                                        self.browser.warnings)
                    else:
                        self.assertEqual(self.browser.warnings, [])
                finally:
                    self.server.close()

    def test_b_the_mixed_line_reloads_once_the_upload_is_done(self):
        folder = os.path.join(self.folder, "reloaded")
        shutil.copytree(self.old, folder)
        self.upload(folder, ("index.html",))
        self.server = Server(folder)
        try:
            self.open()
            self.browser.wait_for("!%s.hidden" % MIXED_LINE, 15, "the mixed line")
            self.upload(folder, self.GROUPS)
            self.browser.evaluate(MIXED_LINE + ".querySelector('button').click()")
            self.box()
            self.assertEqual(self.browser.evaluate(VERSION), self.version(self.new))
        finally:
            self.server.close()


    def test_c_a_return_visit_meanwhile_runs_the_build_kept(self):
        folder = os.path.join(self.folder, "returned")
        shutil.copytree(self.old, folder)
        self.server = Server(folder)
        try:
            self.open()
            self.box()
            self.cached()  # the old build's worker keeps the site and controls the page
            self.upload(folder, ("index.html", "sw.js"))
            self.open()
            self.box()
            self.assertEqual(self.browser.evaluate(VERSION), self.version(self.old))
            self.assertTrue(self.browser.evaluate(MIXED_LINE + ".hidden"))
            test_page.harness.wait_for(lambda: self.browser.pump(0.1) or any(
                "the site is not kept for offline use: " in w for w in self.browser.warnings),
                15)
            # The new worker says why it cannot install, and nothing else is said.
            self.assertEqual(len(self.browser.warnings), 1, self.browser.warnings)
            self.assertRegex(self.browser.warnings[0], r"^console.error: vermicor: the site is "
                             r"not kept for offline use: \S+ is not of this build")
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
        with open(os.path.join(site, "index.html")) as f:
            csp = f.read().split('http-equiv="Content-Security-Policy" content="')[1].split('"')[0]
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
                            # The site's _headers, as static hosts read it.
                            self.assertEqual(reply.headers["Cache-Control"], "no-cache")
                            self.assertEqual(reply.headers["Content-Security-Policy"], csp)
                            self.assertEqual(decode(reply.read()), original)
                            if name == "index.wasm":
                                self.assertEqual(reply.headers["Content-Type"],
                                                 "application/wasm")
        finally:
            server.close()


if __name__ == "__main__":
    BUILD = test_page.BUILD = sys.argv.pop(1)
    unittest.main()
