#!/usr/bin/env python3
"""Serves the browser build's site on localhost as a static host should serve it.

Usage: serve.py FOLDER [PORT]   (PORT 8000 when not given; 0 picks a free one)

What it tells the browser, as any static host must be told for the page:
- each file's precompressed copy beside it (FILE.br, FILE.gz) where the browser takes that
  encoding, with Content-Encoding and the original's Content-Type, and Vary: Accept-Encoding;
- the types a browser insists on: application/wasm (else no streaming compilation) and
  application/manifest+json;
- the headers the site's _headers file names (as static hosts read it: a path pattern, `*`
  for any characters, then its indented `Name: value` lines), there Cache-Control: no-cache,
  since the site's file names do not change between builds, and the Content-Security-Policy;
  Cache-Control: no-cache where the folder has no _headers. The site's own _headers and
  .htaccess are not served.
"""
import fnmatch
import functools
import http.server
import os
import sys

TYPES = {".wasm": "application/wasm", ".js": "text/javascript",
         ".webmanifest": "application/manifest+json", ".bmp": "image/bmp",
         ".html": "text/html; charset=utf-8"}
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def read_headers(folder):
    """The folder's _headers: [(pattern, [(name, value)])]."""
    rules = []
    try:
        lines = open(os.path.join(folder, "_headers")).read().splitlines()
    except FileNotFoundError:
        return [("/*", [("Cache-Control", "no-cache")])]
    for line in lines:
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        if not line[0].isspace():
            rules.append((line.strip(), []))
        elif rules and ":" in line:
            name, value = line.split(":", 1)
            rules[-1][1].append((name.strip(), value.strip()))
    return rules


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES,
                      "": "application/octet-stream"}
    rules = []

    def send_head(self):
        if os.path.basename(self.path.split("?")[0]) in ("_headers", ".htaccess"):
            self.send_error(404)
            return None
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?")[0].endswith("/"):
            path = os.path.join(path, "index.html")
        if os.path.isfile(path):
            taken = [e.split(";")[0].strip()
                     for e in self.headers.get("Accept-Encoding", "").split(",")]
            for encoding, suffix in ENCODINGS:
                if encoding in taken and os.path.isfile(path + suffix):
                    return self._send_file(path + suffix, self.guess_type(path), encoding)
        return super().send_head()

    def _send_file(self, path, content_type, encoding):
        f = open(path, "rb")
        size = os.fstat(f.fileno()).st_size
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        return f

    def end_headers(self):
        sent = b"".join(getattr(self, "_headers_buffer", []))
        path = self.path.split("?")[0]
        for pattern, headers in self.rules:
            if fnmatch.fnmatchcase(path, pattern):
                for name, value in headers:
                    if ("\r\n%s:" % name).encode() not in sent:
                        self.send_header(name, value)
        if b"\r\nVary:" not in sent:
            self.send_header("Vary", "Accept-Encoding")
        super().end_headers()

    def log_message(self, *args):
        pass


def server(folder, port=0, address="127.0.0.1"):
    """A server of `folder` on `address`:`port`, not yet serving (serve_forever)."""
    handler = functools.partial(type("Handler", (SiteHandler,), {"rules": read_headers(folder)}),
                                directory=folder)
    return http.server.ThreadingHTTPServer((address, port), handler)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3) or not os.path.isdir(sys.argv[1]):
        sys.exit(__doc__)
    httpd = server(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 8000)
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass
