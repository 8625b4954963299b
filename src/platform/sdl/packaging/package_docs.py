"""Writes the documents the Debian package installs in /usr/share/doc/vermicor: the README, the
Linux guide and the Raspberry Pi guide, side by side, their links rewritten for that folder.

Usage: package_docs.py SOURCE_DIR OUTPUT_DIR

In the tree the README links into docs/ and the guides back to ../README.md; in the package the
three sit together, beside the copyright file (which holds the licence) and changelog.gz (made
from CHANGELOG.md). A link to a document the package does not ship (the Windows guide, the
test and release notes) keeps its text and loses its target: a link that leads nowhere in the
installed folder is worse than none."""

import os
import re
import sys

# Each shipped document: where it is in the tree, and its name in the package's folder.
DOCUMENTS = {
    "README.md": "README.md",
    "docs/README-linux.md": "README-linux.md",
    "docs/README-raspberrypi.md": "README-raspberrypi.md",
}
# What else the folder holds, under its name there, for links to these files of the tree.
ALSO = {
    "LICENSE": "copyright",
    "CHANGELOG.md": "changelog.gz",
    "docs/screenshot.png": "screenshot.png",
}
LINK = re.compile(r"(!?)\[([^\]]*)\]\(([^)\s]+)\)")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def rewrite(text, document):
    """The text of `document` (its path in the tree) with every relative link pointing at the
    package's copy of its target, or dropped when the package has none."""
    folder = os.path.dirname(document)
    shipped = {**DOCUMENTS, **ALSO}

    def link(match):
        bang, label, target = match.groups()
        if SCHEME.match(target):
            return match.group(0)
        path, hash_, fragment = target.partition("#")
        if not path:  # an anchor in the same document
            return match.group(0)
        source = os.path.normpath(os.path.join(folder, path))
        if source in shipped:
            if label == path:  # a link that shows its path shows the new one
                label = shipped[source]
            return f"{bang}[{label}]({shipped[source]}{hash_}{fragment})"
        if bang:
            raise ValueError(f"{document}: the image {target} is not shipped")
        return label

    return LINK.sub(link, text)


def main(source_dir, output_dir):
    os.makedirs(output_dir, exist_ok=True)
    for document, name in DOCUMENTS.items():
        with open(os.path.join(source_dir, document), encoding="utf-8") as f:
            text = f.read()
        with open(os.path.join(output_dir, name), "w", encoding="utf-8") as f:
            f.write(rewrite(text, document))


if __name__ == "__main__":
    main(*sys.argv[1:])
