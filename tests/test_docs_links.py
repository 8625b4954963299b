"""The documents' links: every relative link and image in README.md and docs/*.md reaches a file
of the tree, and every #anchor a heading of the Markdown file it names, with the anchor a
Markdown renderer makes of that heading (lower case, punctuation dropped, spaces as hyphens, a
repeated heading numbered -1, -2, ...). Links to other sites are not followed.
The package tests check an unpacked package the same way (package_problems): each link of its
Markdown and HTML files reaches a file of the package, or is a full web address.
Usage: test_docs_links.py SOURCE_DIR"""

import glob
import os
import re
import sys
import tempfile
import unittest

ROOT = None

FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"(`+).+?\1", re.S)
INLINE = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
DEFINITION = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?([^\s>]+)>?", re.M)
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def anchor(heading):
    """The anchor a renderer makes of a heading's text."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link in it: its text
    text = re.sub(r"[^\w\- ]", "", text.strip().lower())
    return text.replace(" ", "-")


def blocks(path):
    """The paragraphs of a Markdown file outside fenced code (a link may run over two lines of
    one), each heading a block of its own, with code spans blanked out but their line breaks
    kept; each with the number of its first line."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    fenced, start, block = False, 0, []

    def done():
        text = "\n".join(block)
        return start, CODE_SPAN.sub(lambda m: "\n" * m.group(0).count("\n"), text)

    for number, line in enumerate(lines, 1):
        if FENCE.match(line):
            fenced = not fenced
            line = ""
        if fenced or not line.strip() or HEADING.match(line):
            if block:
                yield done()
            block = []
            if not fenced and HEADING.match(line):
                yield number, line
            continue
        if not block:
            start = number
        block.append(line)
    if block:
        yield done()


def anchors(path):
    """Every anchor the headings of a Markdown file give."""
    seen, found = {}, set()
    for _, text in blocks(path):
        m = HEADING.match(text)
        if m:
            base = anchor(m.group(2))
            count = seen.get(base, 0)
            seen[base] = count + 1
            found.add(base if count == 0 else f"{base}-{count}")
    return found


WEB = re.compile(r"^https?://[^/\s]+", re.I)
HTML_LINK = re.compile(r"""\b(?:href|src)\s*=\s*(?:"([^"]*)"|'([^']*)')""", re.I)


def problems(root, documents, web_only=False):
    """One line for each link of the documents (paths relative to root) that does not resolve;
    with web_only, a link with a scheme must be a full web address (http or https)."""
    root = os.path.realpath(root)
    found = []
    for document in documents:
        source = os.path.join(root, document)
        for start, text in blocks(source):
            links = list(INLINE.finditer(text)) + list(DEFINITION.finditer(text))
            for link in sorted(links, key=lambda m: m.start()):
                target = link.group(1)
                if SCHEME.match(target):
                    if web_only and not WEB.match(target):
                        found.append(f"{document}: {target}: not a full web address")
                    continue
                path, _, fragment = target.partition("#")
                where = os.path.realpath(os.path.join(os.path.dirname(source), path)) if path \
                    else source
                said = f"{document}:{start + text.count(chr(10), 0, link.start())}: {target}"
                if os.path.commonpath([root, where]) != root:
                    found.append(f"{said}: outside the tree")
                elif not os.path.exists(where):
                    found.append(f"{said}: no such file")
                elif fragment and not where.endswith(".md"):
                    found.append(f"{said}: an anchor in a file that is not Markdown")
                elif fragment and fragment not in anchors(where):
                    found.append(f"{said}: no heading gives #{fragment}")
    return found


def package_problems(folder):
    """One line for each link of an unpacked package's Markdown and HTML files that neither
    reaches a file of the package nor is a full web address (a page's data: URLs are its own
    contents)."""
    folder = os.path.realpath(folder)
    names = sorted(os.path.relpath(os.path.join(top, name), folder)
                   for top, _, files in os.walk(folder) for name in files)
    found = problems(folder, [n for n in names if n.endswith(".md")], web_only=True)
    for page in (n for n in names if n.endswith((".html", ".htm"))):
        with open(os.path.join(folder, page), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for link in HTML_LINK.finditer(text):
            target = link.group(1) if link.group(1) is not None else link.group(2)
            if WEB.match(target) or target.lower().startswith("data:") or target.startswith("#"):
                continue
            path = target.split("#")[0].split("?")[0]
            where = os.path.realpath(os.path.join(folder, os.path.dirname(page), path))
            if SCHEME.match(target) or not path or os.path.commonpath([folder, where]) != folder \
                    or not os.path.isfile(where):
                found.append(f"{page}: {target}: not in the package")
    return found


class Anchors(unittest.TestCase):
    def test_a_heading_gives_the_anchor_a_renderer_makes(self):
        cases = [
            ("Quick start (Debian 12, as root or as a user with sudo)",
             "quick-start-debian-12-as-root-or-as-a-user-with-sudo"),
            ("What each platform's tests cover", "what-each-platforms-tests-cover"),
            ("The `bmpsuite` test", "the-bmpsuite-test"),
            ("See [the guide](README-linux.md)", "see-the-guide"),
            ("Raspberry Pi (64-bit ARM)", "raspberry-pi-64-bit-arm"),
        ]
        for heading, expected in cases:
            with self.subTest(heading):
                self.assertEqual(anchor(heading), expected)


class Checker(unittest.TestCase):
    def test_every_kind_of_broken_link_is_named_and_nothing_else(self):
        with tempfile.TemporaryDirectory() as root:
            os.mkdir(os.path.join(root, "docs"))
            with open(os.path.join(root, "docs", "guide.md"), "w") as f:
                f.write("# Guide\n\n## Notes\n\n## Notes\n")
            with open(os.path.join(root, "picture.png"), "w") as f:
                f.write("")
            with open(os.path.join(root, "README.md"), "w") as f:
                f.write("# Top\n"
                        "[ok](docs/guide.md#notes-1) ![ok](picture.png) [ok](#top)\n"
                        "[ok](https://example.org/x#y) `[code](gone.md)`\n"
                        "```\n[code](gone.md)\n```\n"
                        "[gone](docs/gone.md) [stale](docs/guide.md#notes-2)\n"
                        "[outside](../elsewhere.md) [anchor](picture.png#x)\n"
                        "[ref]: docs/missing.md\n"
                        "\n"
                        "A [link over\ntwo lines](docs/guide.md#nowhere), `a span\nover two [x](y.md)`\n")
            self.assertEqual(problems(root, ["README.md"]), [
                "README.md:7: docs/gone.md: no such file",
                "README.md:7: docs/guide.md#notes-2: no heading gives #notes-2",
                "README.md:8: ../elsewhere.md: outside the tree",
                "README.md:8: picture.png#x: an anchor in a file that is not Markdown",
                "README.md:9: docs/missing.md: no such file",
                "README.md:11: docs/guide.md#nowhere: no heading gives #nowhere",
            ])


    def test_a_package_keeps_its_links_inside_or_on_the_web(self):
        with tempfile.TemporaryDirectory() as root:
            os.mkdir(os.path.join(root, "site"))
            with open(os.path.join(root, "README.md"), "w") as f:
                f.write("# Top\n[ok](LICENSE) [ok](https://example.org/) [ok](#top)\n"
                        "[no](../README.md#command-line) [no](file:///etc/x) [no](TESTING.md)\n")
            with open(os.path.join(root, "LICENSE"), "w") as f:
                f.write("")
            with open(os.path.join(root, "site", "index.html"), "w") as f:
                f.write('<link href="../LICENSE"><img src=\'data:image/png;base64,AA\'>'
                        '<a href="https://example.org/a">a</a><script src="gone.js"></script>'
                        '<a href="/etc/passwd">x</a>')
            self.assertEqual(package_problems(root), [
                "README.md:3: ../README.md#command-line: outside the tree",
                "README.md: file:///etc/x: not a full web address",
                "README.md:3: TESTING.md: no such file",
                "site/index.html: gone.js: not in the package",
                "site/index.html: /etc/passwd: not in the package",
            ])


class Documents(unittest.TestCase):
    def test_every_link_of_the_readme_and_the_guides_resolves(self):
        documents = ["README.md"] + sorted(os.path.relpath(p, ROOT) for p in
                                           glob.glob(os.path.join(ROOT, "docs", "*.md")))
        self.assertGreater(len(documents), 1, "the guides in docs/")
        self.assertEqual(problems(ROOT, documents), [])


if __name__ == "__main__":
    ROOT = sys.argv.pop(1)
    unittest.main()
