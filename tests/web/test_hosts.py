"""The site on Debian's real web servers, each set up with the site's own configuration as the
guide shows it (the build's site-hosting/ folder: nginx with and without its brotli module,
Apache with Debian's default modules and the site's .htaccess or its lines in the site's
<Directory>, Caddy), the site at a sub-path (/games/vermicor/), over HTTP and HTTPS with a
throwaway certificate: for every file of the site, its type, its encoding (the body decodes to
the file's bytes), Vary, Cache-Control and the Content-Security-Policy; then in headless
Chromium, over HTTP and HTTPS: the page draws, the worker keeps the site, Chromium finds it
installable, a reload with the server gone runs it, and the console stays clean. A server that
is not installed is skipped, with its reason.

Usage: test_hosts.py BUILD_FOLDER (the web build: site/ and site-hosting/ in it)"""
import gzip
import os
import re
import shutil
import ssl
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

import brotli

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
import test_page  # noqa: E402
import test_site  # noqa: E402
from harness import Apache, Browser, Caddy, Nginx  # noqa: E402

BUILD = None
SUBPATH = "games/vermicor/"
# Each file's type, by its last extension.
TYPES = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
         ".webmanifest": "application/manifest+json", ".png": "image/png",
         ".delta1": "application/octet-stream", ".delta2": "application/octet-stream",
         ".delta3": "application/octet-stream", ".delta4": "application/octet-stream"}
# Accept-Encoding as a browser sends it, or none of the site's copies.
ACCEPTED = ("br, gzip", "gzip, deflate", "identity")
DECODE = {None: lambda b: b, "br": brotli.decompress, "gzip": gzip.decompress}


def policy(site):
    with open(os.path.join(site, "index.html")) as f:
        return re.search(r'http-equiv="Content-Security-Policy" content="([^"]*)"',
                         f.read()).group(1)


class HostTestCase(test_site.SiteTestCase):
    """One server; subclasses name it (`make`) and whether it sends brotli."""

    timeout = 90
    brotli = True

    @classmethod
    def make(cls, root, hosting):
        raise NotImplementedError

    @classmethod
    def setUpClass(cls):
        cls.site = os.path.join(BUILD, "site")
        cls.root = tempfile.mkdtemp(prefix="vermicor-docroot-")
        os.chmod(cls.root, 0o755)  # the servers' workers run as other users than root
        shutil.copytree(cls.site, os.path.join(cls.root, SUBPATH))
        cls.host = cls.make(cls.root, os.path.join(BUILD, "site-hosting"))
        cls.browser = None

    @classmethod
    def tearDownClass(cls):
        if cls.browser:
            cls.browser.close()
        cls.host.close()
        shutil.rmtree(cls.root, ignore_errors=True)

    def fetch(self, url, accepted):
        context = ssl.create_default_context(cafile=self.host.cert)
        request = urllib.request.Request(url, headers={"Accept-Encoding": accepted})
        try:
            with urllib.request.urlopen(request, context=context, timeout=10) as reply:
                return reply.status, reply.headers, reply.read()
        except urllib.error.HTTPError as e:
            return e.code, e.headers, e.read()

    def test_a_every_file_with_its_type_encoding_vary_caching_and_policy(self):
        csp = policy(self.site)
        names = [n for n in test_site.site_files(self.site) if n not in ("_headers", ".htaccess")]
        for base in (self.host.http, self.host.https):
            for name in names:
                path = os.path.join(self.site, name)
                with open(path, "rb") as f:
                    original = f.read()
                copies = [e for e, s in (("br", ".br"), ("gzip", ".gz"))
                          if os.path.exists(path + s) and (e != "br" or self.brotli)]
                url = base + ("" if name == "index.html" else name)
                for accepted in ACCEPTED:
                    with self.subTest(url=url, accepted=accepted):
                        status, headers, body = self.fetch(url, accepted)
                        self.assertEqual(status, 200, self.host.log()[-2000:])
                        kind = headers.get("Content-Type", "").split(";")[0].strip()
                        self.assertEqual(kind, TYPES[os.path.splitext(name)[1]])
                        taken = [e for e in copies if e in accepted]
                        encoding = headers.get("Content-Encoding")
                        if copies:
                            self.assertEqual(encoding, taken[0] if taken else None)
                            vary = ",".join(headers.get_all("Vary") or []).lower()
                            self.assertIn("accept-encoding", vary)
                        else:
                            self.assertIn(encoding, [None] + accepted.split(", "))
                        self.assertEqual(DECODE[encoding](body), original)
                        self.assertIn("no-cache", headers.get("Cache-Control", ""))
                        self.assertEqual(headers.get_all("Content-Security-Policy"), [csp])
                        self.assertIsNone(headers.get("Content-Language"))

    def test_b_the_page_in_chromium_draws_installs_and_runs_offline(self):
        type(self).browser = Browser(args=["--ignore-certificate-errors-spki-list="
                                           + self.host.spki])
        self.server = self.host
        for url in (self.host.http, self.host.https):
            with self.subTest(url=url):
                if not self.host.process:
                    self.assertTrue(self.host.start(), self.host.log())
                self.host.url = url
                self.open()
                self.assertEqual(self.run_scene(), [])
                version = self.browser.evaluate(test_site.VERSION)
                cached = self.cached()
                self.assertEqual(list(cached), [test_site.cache_name(url, version)])
                self.assertEqual(list(cached.values())[0], test_site.kept(self.site, SUBPATH))
                errors = self.browser.call("Page.getInstallabilityErrors")
                self.assertEqual(errors["installabilityErrors"], [])
                self.assertEqual(self.browser.warnings, [])
                self.host.stop()
                self.open()
                self.assertEqual(self.run_scene(), [])
                self.assertEqual(self.browser.warnings, [])


def needs(program, more=None):
    """Skips a class whose server is not installed, saying so."""
    found = shutil.which(program) or os.path.exists("/usr/sbin/" + program)
    reason = None if found else program + " is not installed (scripts/setup.sh --test)"
    if found and more:
        reason = more()
    return unittest.skipIf(reason is not None, reason)


@needs("nginx")
class NginxWithoutBrotli(HostTestCase):
    brotli = False

    @classmethod
    def make(cls, root, hosting):
        return Nginx(root, hosting, SUBPATH, brotli=False)


@needs("nginx", lambda: None if Nginx.has_brotli() else
       "nginx's brotli modules are not installed (libnginx-mod-http-brotli-static)")
class NginxWithBrotli(HostTestCase):
    @classmethod
    def make(cls, root, hosting):
        return Nginx(root, hosting, SUBPATH, brotli=True)


@needs("apache2")
class ApacheWithDebiansModules(HostTestCase):
    @classmethod
    def make(cls, root, hosting):
        return Apache(root, hosting, SUBPATH)


@needs("apache2")
class ApacheInItsDirectory(HostTestCase):
    @classmethod
    def make(cls, root, hosting):
        return Apache(root, hosting, SUBPATH, in_directory=True)


@needs("caddy")
class CaddyServer(HostTestCase):
    @classmethod
    def make(cls, root, hosting):
        return Caddy(root, hosting, SUBPATH)


del HostTestCase  # the servers' cases, not one of its own

if __name__ == "__main__":
    BUILD = test_page.BUILD = test_site.BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
