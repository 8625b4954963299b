#!/usr/bin/env python3
"""Makes the linked page a site to serve, in every build (vermicor_site in CMakeLists.txt).

  make_site.py LINKED SITE_FOLDER DATA_FOLDER WEB_ICONS_FOLDER
      the served site, from the linked page in LINKED (index.html, .js, .wasm): Data/ beside
      the page (which the page fetches while the program starts; an image's bytes coded as
      their differences, FILE.deltaK, which the page decodes), the icons and the web app
      manifest, sw.js (the service worker that keeps the site for offline use, from sw.js in
      this folder), and each file but the icons also precompressed (.gz and .br), for a host to
      serve as they are; beside SITE_FOLDER, in SITE_FOLDER-hosting, each host's configuration
      (hosting/ in this folder) with the site's Content-Security-Policy filled in, and the two
      that static hosts read from the site itself (_headers, .htaccess) in the site too;
  make_site.py --self-contained LINKED PAGE_FOLDER
      the one-file page of the zip.

It runs on every build and does nothing when none of what it reads has changed.

Both get a Content-Security-Policy that allows what the page needs and nothing else: its own
scripts and style (the inline ones by their hashes), WebAssembly, and its own files. The served
site's version is a hash of all its files: the service worker keeps each version in a cache of
that name and takes each file only with the hash this build gave it, so that a cache never holds
two builds' files. The page, likewise, takes index.js, index.wasm and Data/ only with the
hashes this build gave them (a `<script integrity>`, and its <meta name="vermicor-integrity">
for page.js's fetches): while an upload is half done, it says so rather than start a mixture.
"""
import base64
import hashlib
import html
import io
import json
import os
import re
import shutil
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
NAME = "Vermicor"
BACKGROUND = "#3a6ea5"  # the page's desk
THEME = "#0a246a"  # the title bars
# Below this a compressed copy saves less than the header lines it costs.
PRECOMPRESS_FROM = 1024
# Every file but the icons, which are compressed already.
COMPRESSED = (".png", ".gz", ".br")
# Each host's configuration (hosting/): where it is written, in the site or beside it.
HOSTING = {"nginx.conf": False, "nginx-brotli.conf": False, "Caddyfile": False,
           "htaccess": ".htaccess", "_headers": "_headers"}
# What the service worker does not keep: the hosts' files, and the icons only an install
# fetches (the page never shows a 512-pixel icon: 41 KB less on a first visit).
NOT_KEPT = (".htaccess", "_headers", "icon-512.png", "icon-maskable-512.png")


def inline_hashes(page, tag):
    """The CSP source of each inline <tag> element's text (scripts with a src have none)."""
    found = re.findall(r"<%s(?![^>]*\bsrc=)[^>]*>(.*?)</%s>" % (tag, tag), page, re.S)
    return " ".join("'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode()).digest())
                    .decode() for text in found)


def policy(page, served):
    scripts = ("'self' " if served else "") + inline_hashes(page, "script")
    own = "'self'" if served else "'none'"
    return "; ".join([
        "default-src 'none'",
        "script-src %s 'wasm-unsafe-eval'" % scripts.strip(),
        "style-src %s" % inline_hashes(page, "style"),
        "img-src %s" % own,
        # The one-file page's program is a data: URL, which Emscripten fetches to compile.
        "connect-src %s" % ("'self'" if served else "data:"),
        "manifest-src %s" % own,
        "worker-src %s" % own,
        "base-uri 'none'",
        "form-action 'none'",
    ])


def insert_head(page, lines):
    """`lines` after the page's <meta charset>."""
    at = page.index(">", page.index("<meta charset")) + 1
    return page[:at] + "".join("\n" + line for line in lines) + page[at:]


def icon_png(path):
    """The icon as a PNG of 256 colours with their transparency (libimagequant's, through
    Pillow): less than half the bytes of the RGBA one, which the icon's smooth shading costs.
    Pillow's own quantizer bands the tile's gradient."""
    from PIL import Image
    image = Image.open(path).convert("RGBA")
    small = image.quantize(colors=256, method=Image.Quantize.LIBIMAGEQUANT)
    out = io.BytesIO()
    small.save(out, "PNG", optimize=True)
    return out.getvalue()


def delta_coded(data):
    """The best of the file as it is and its bytes coded as differences to the byte k places
    before (k 1 to 4: a pixel's size), by the size gzip makes of it; (k, bytes), k = 0 for the
    file as it is. An image's neighbouring pixels differ little, which deflate alone does not
    see: the demo's images shrink to half."""
    best = (0, data, len(zlib.compress(data, 9)))
    for k in range(1, 5):
        coded = bytes(data[:k]) + bytes((data[i] - data[i - k]) & 255
                                        for i in range(k, len(data)))
        size = len(zlib.compress(coded, 9))
        if size < best[2]:
            best = (k, coded, size)
    return best[:2]


def gzip_compress(path):
    """The file as gzip's format, by zopfli: 5 % smaller than gzip -9, which every browser
    takes as it takes any gzip stream."""
    if not shutil.which("zopfli"):
        sys.exit("make_site.py: zopfli is missing (Debian: zopfli)")
    return subprocess.run(["zopfli", "-c", path], check=True, stdout=subprocess.PIPE).stdout


def brotli_compress(data):
    try:
        import brotli
    except ImportError:
        sys.exit("make_site.py: the brotli module is missing (Debian: python3-brotli)")
    return brotli.compress(data, quality=11)


def precompress(folder):
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            if (name.endswith(COMPRESSED) or name in NOT_KEPT
                    or os.path.getsize(path) < PRECOMPRESS_FROM):
                continue
            data = open(path, "rb").read()
            with open(path + ".gz", "wb") as f:
                f.write(gzip_compress(path))
            with open(path + ".br", "wb") as f:
                f.write(brotli_compress(data))


def integrity(path):
    return "sha256-" + base64.b64encode(hashlib.sha256(open(path, "rb").read()).digest()).decode()


def inputs_digest(folders, extra):
    """A hash of every file in `folders` (and of `extra`), of this script, sw.js and the hosts'
    configurations."""
    digest = hashlib.sha256(json.dumps(extra).encode())
    for folder in folders + [HERE]:
        for root, _, names in sorted(os.walk(folder)):
            for name in sorted(names):
                if folder == HERE and name not in ("make_site.py", "sw.js") + tuple(HOSTING):
                    continue
                path = os.path.join(root, name)
                digest.update(path.encode() + b"\0" + open(path, "rb").read())
    return digest.hexdigest()


def fresh(out, digest, *more):
    """Whether `out` was made from inputs of this digest; otherwise it (and the folders `more`)
    is emptied for a new making, and `finish` records the digest once that is done."""
    stamp = out + ".made-from"
    if os.path.exists(stamp) and open(stamp).read() == digest:
        return True
    for folder in (out,) + more:
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    return False


def write_hosting(site, csp):
    """Each host's configuration with the site's policy, in SITE-hosting (and in the site, for
    the ones a host reads from there)."""
    for name, in_site in HOSTING.items():
        text = open(os.path.join(HERE, "hosting", name)).read()
        if "@CSP@" in text:
            text = text.replace("@CSP@", csp)
        for folder, served in ((site + "-hosting", name), (site, in_site)):
            if served:
                with open(os.path.join(folder, served), "w") as f:
                    f.write(text)


def finish(out, digest):
    with open(out + ".made-from", "w") as f:
        f.write(digest)


def served_site(linked, site, data, icons):
    digest = inputs_digest([linked, data, icons], sys.argv[1:])
    if fresh(site, digest, site + "-hosting"):
        return
    for name in ("index.js", "index.wasm"):
        shutil.copy(os.path.join(linked, name), site)
    data_files = []
    for root, _, files in os.walk(data):
        for name in files:
            path = os.path.join(root, name)
            name = os.path.relpath(path, data).replace(os.sep, "/")
            k, coded = delta_coded(open(path, "rb").read())
            if k:
                name += ".delta%d" % k
            os.makedirs(os.path.dirname(os.path.join(site, "Data", name)), exist_ok=True)
            with open(os.path.join(site, "Data", name), "wb") as f:
                f.write(coded)
            data_files.append(name)
    data_files.sort()

    icon_files = {"icon-32.png": "vermicor-32.png", "icon-192.png": "vermicor-192.png",
                  "icon-512.png": "vermicor-512.png",
                  "icon-maskable-512.png": "vermicor-maskable-512.png"}
    for served, made in icon_files.items():
        with open(os.path.join(site, served), "wb") as f:
            f.write(icon_png(os.path.join(icons, made)))
    manifest = {
        # No "id": it would be resolved against the origin, not the manifest, and two builds at
        # two paths of one origin would be one app; without one it is the start URL.
        "name": NAME, "short_name": NAME, "start_url": "./", "scope": "./",
        "description": "A textured tube swelling and swaying in travelling waves inside a "
                       "turning cube: a real-time OpenGL demo.",
        "display": "standalone", "background_color": BACKGROUND, "theme_color": THEME,
        "icons": [
            {"src": "icon-192.png", "sizes": "192x192", "type": "image/png", "purpose": "any"},
            {"src": "icon-512.png", "sizes": "512x512", "type": "image/png", "purpose": "any"},
            {"src": "icon-maskable-512.png", "sizes": "512x512", "type": "image/png",
             "purpose": "maskable"},
        ],
    }
    with open(os.path.join(site, "manifest.webmanifest"), "w") as f:
        json.dump(manifest, f, indent=1)

    index = os.path.join(site, "index.html")
    page = open(os.path.join(linked, "index.html")).read()
    script = '<script async type="text/javascript" src="index.js">'
    if script not in page:
        sys.exit("make_site.py: the linked page has no %s" % script)
    page = page.replace(script, script[:-1] + ' integrity="%s">'
                        % integrity(os.path.join(site, "index.js")))
    checked = ["index.wasm"] + ["Data/" + name for name in data_files]
    page = insert_head(page, [
        '<meta name="vermicor-data" content="%s">' % html.escape(" ".join(data_files)),
        '<meta name="vermicor-integrity" content="%s">' % html.escape(" ".join(
            "%s %s" % (name, integrity(os.path.join(site, name))) for name in checked)),
        '<meta name="theme-color" content="%s">' % THEME,
        '<link rel="manifest" href="manifest.webmanifest">',
        '<link rel="icon" type="image/png" sizes="32x32" href="icon-32.png">',
        '<link rel="apple-touch-icon" href="icon-192.png">',
    ])
    # The version: every file of the site as the page will have it, before it is named.
    files = sorted(os.path.relpath(os.path.join(root, name), site).replace(os.sep, "/")
                   for root, _, names in os.walk(site) for name in names
                   if name != "index.html")
    build = hashlib.sha256(page.encode())
    for name in files:
        build.update(name.encode() + b"\0" + open(os.path.join(site, name), "rb").read())
    version = build.hexdigest()[:16]
    csp = policy(page, True)
    page = insert_head(page, [
        '<meta http-equiv="Content-Security-Policy" content="%s">' % csp,
        '<meta name="vermicor-version" content="%s">' % version,
    ])
    with open(index, "w") as f:
        f.write(page)
    write_hosting(site, csp)

    kept = [["./", integrity(index)]] + [[name, integrity(os.path.join(site, name))]
                                         for name in files if name not in NOT_KEPT]
    worker = open(os.path.join(HERE, "sw.js")).read()
    worker = worker.replace("'@VERSION@'", json.dumps(version)).replace(
        "'@FILES@'", json.dumps(kept, indent=1))
    with open(os.path.join(site, "sw.js"), "w") as f:
        f.write(worker)
    precompress(site)
    finish(site, digest)


def self_contained(linked, out):
    digest = inputs_digest([linked], sys.argv[1:])
    if fresh(out, digest):
        return
    page = open(os.path.join(linked, "index.html")).read()
    page = insert_head(page, [
        '<meta http-equiv="Content-Security-Policy" content="%s">' % policy(page, False)])
    with open(os.path.join(out, "index.html"), "w") as f:
        f.write(page)
    finish(out, digest)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--self-contained":
        self_contained(*sys.argv[2:])
    elif len(sys.argv) == 5:
        served_site(*sys.argv[1:])
    else:
        sys.exit(__doc__)
