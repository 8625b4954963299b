"""Writes packages again so that the same contents give the same bytes: every member dated EPOCH,
owned by root, its mode 0755 (folders, programs) or 0644 (the rest) whatever the umask gave it,
the members sorted by path, and no time in an archive's or a compressor's header.

Usage: reproducible_package.py EPOCH FILE... (.deb and .zip files; others are left as they are)

A .deb is an ar archive of debian-binary, control.tar.gz and data.tar.gz (as CPack writes it);
a zip's dates are DOS dates, written here in UTC (CPack writes local time), never before 1980."""

import gzip
import io
import os
import sys
import tarfile
import time
import zipfile


def mode(kind_is_dir, kind_is_link, permissions):
    if kind_is_link:
        return 0o777
    return 0o755 if kind_is_dir or permissions & 0o111 else 0o644


def path_key(name):
    """Sorts a folder before what it holds, and siblings by name, bytewise."""
    return name.rstrip("/").encode().split(b"/")


def tar_gz(data, epoch):
    """The .tar.gz `data` written again."""
    out = io.BytesIO()
    with tarfile.open(fileobj=io.BytesIO(gzip.decompress(data))) as old:
        members = sorted(old.getmembers(), key=lambda m: path_key(m.name))
        with tarfile.open(fileobj=out, mode="w", format=tarfile.GNU_FORMAT) as new:
            for member in members:
                content = old.extractfile(member) if member.isfile() else None
                member.mtime = epoch
                member.uid = member.gid = 0
                member.uname = member.gname = "root"
                member.mode = mode(member.isdir(), member.issym(), member.mode)
                new.addfile(member, content)
    return gzip.compress(out.getvalue(), compresslevel=9, mtime=0)


def ar_members(data):
    if not data.startswith(b"!<arch>\n"):
        raise ValueError("not an ar archive")
    at = 8
    while at < len(data):
        header = data[at:at + 60]
        if len(header) < 60 or header[58:60] != b"`\n":
            raise ValueError("damaged ar member header")
        size = int(header[48:58])
        yield header[:16], data[at + 60:at + 60 + size]
        at += 60 + size + size % 2


def deb(data, epoch):
    out = [b"!<arch>\n"]
    for name, content in ar_members(data):
        if name.rstrip(b" /").endswith(b".tar.gz"):
            content = tar_gz(content, epoch)
        header = b"%-16s%-12d%-6d%-6d%-8o%-10d`\n" % (name, epoch, 0, 0, 0o100644, len(content))
        out += [header, content, b"\n" if len(content) % 2 else b""]
    return b"".join(out)


def zip_file(data, epoch):
    when = time.gmtime(max(epoch, 315532800))[:6]  # DOS dates start in 1980
    out = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(data)) as old, zipfile.ZipFile(out, "w") as new:
        for info in sorted(old.infolist(), key=lambda i: path_key(i.filename)):
            entry = zipfile.ZipInfo(info.filename, when)
            entry.create_system = 3  # the mode below is a Unix one
            unix = info.external_attr >> 16
            folder = info.is_dir()
            entry.external_attr = ((0o040000 if folder else 0o100000) |
                                   mode(folder, False, unix)) << 16 | (0x10 if folder else 0)
            if folder:
                new.writestr(entry, b"", zipfile.ZIP_STORED)
            else:
                new.writestr(entry, old.read(info), zipfile.ZIP_DEFLATED, 9)
    return out.getvalue()


def main():
    epoch = int(sys.argv[1])
    for path in sys.argv[2:]:
        writer = {".deb": deb, ".zip": zip_file}.get(os.path.splitext(path)[1])
        if not writer:
            continue
        with open(path, "rb") as f:
            data = f.read()
        try:
            data = writer(data, epoch)
        except (ValueError, OSError, tarfile.TarError, zipfile.BadZipFile) as error:
            print(f"vermicor: {path}: {error}", file=sys.stderr)
            return 1
        with open(path + ".new", "wb") as f:
            f.write(data)
        os.replace(path + ".new", path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
