"""Writes the Debian package's changelog from CHANGELOG.md, whose newest entry must be VERSION.

Usage: debian_changelog.py CHANGELOG.md VERSION MAINTAINER OUTPUT

Each `## VERSION (YYYY-MM-DD)` heading and its `- ` list become one entry of Debian's form,
dated that day at 00:00 UTC."""

import datetime
import email.utils
import re
import sys

HEADING = re.compile(r"## (\S+) \((\d{4}-\d\d-\d\d)\)$")


def entries(text):
    """(version, date, [item lines]) of each entry, newest first."""
    found = []
    for line in text.splitlines():
        heading = HEADING.match(line)
        if heading:
            found.append((heading[1], datetime.date.fromisoformat(heading[2]), []))
        elif found and line.startswith("- "):
            found[-1][2].append("  * " + line[2:])
        elif found and line.startswith("  ") and found[-1][2]:
            found[-1][2].append("    " + line.strip())
        elif found and line.strip():
            raise ValueError(f"not part of an entry's list: {line!r}")
    return found


def main():
    source, version, maintainer, output = sys.argv[1:5]
    with open(source, encoding="utf-8") as f:
        found = entries(f.read())
    if not found or found[0][0] != version:
        newest = found[0][0] if found else "none"
        print(f"vermicor: {source}: the newest entry is {newest}, the project's version is "
              f"{version}", file=sys.stderr)
        return 1
    text = []
    for number, day, items in found:
        if not items:
            print(f"vermicor: {source}: version {number} lists nothing", file=sys.stderr)
            return 1
        when = datetime.datetime.combine(day, datetime.time(), datetime.timezone.utc)
        text += [f"vermicor ({number}) unstable; urgency=medium", "", *items, "",
                 f" -- {maintainer}  {email.utils.format_datetime(when)}", ""]
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(text[:-1]) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
