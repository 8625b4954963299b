"""The packages of a build are the same bytes when the same sources are built again elsewhere: in
a copy of the tree at another depth, in folders whose names hold spaces and non-ASCII letters, with the other umask (022 / 002), another time zone and
locale, another number of jobs, minutes later, and without the tests. The first build is the one
under test; the second builds only what the packages hold.

Usage: test_reproducible.py BUILD_DIR SOURCE_DIR CPACK_GENERATORS [FOLDER...]
(CPACK_GENERATORS as cpack -G takes them, "DEB" or "ZIP;NSIS"; each FOLDER, relative to the
build, is compared file by file too: the site, say)."""

import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = SOURCE = GENERATORS = None
FOLDERS = []


def cache(build, name):
    """A value of the build's CMake cache, or None."""
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            if key.split(":")[0] == name:
                return value
    return None


def copy_tree(source, copy):
    """`copy` becomes a clone of `source` holding its working files as they are, uncommitted
    changes and files not yet added included, so that both are the same commit, and as dirty."""
    subprocess.run(["git", "clone", "--quiet", "--shared", source, copy], check=True)
    head = subprocess.run(["git", "-C", source, "rev-parse", "HEAD"], check=True,
                          capture_output=True, text=True).stdout.strip()
    subprocess.run(["git", "-C", copy, "checkout", "--quiet", "--detach", head], check=True)
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], check=True, capture_output=True).stdout
    for name in filter(None, listed.decode().split("\0")):
        there = os.path.join(copy, name)
        if os.path.lexists(os.path.join(source, name)):
            os.makedirs(os.path.dirname(there), exist_ok=True)
            shutil.copy(os.path.join(source, name), there, follow_symlinks=False)
        elif os.path.lexists(there):
            os.unlink(there)  # deleted in the working tree


def packages(build, out, env=None):
    """The packages cpack makes from `build`, in `out`: {name: path}. CPack's tar and makensis
    convert file names through the locale's character type, which in the C locale fails on
    non-ASCII letters: a UTF-8 one, as scripts/release.sh gives them."""
    env = {k: v for k, v in (os.environ if env is None else env).items() if k != "LC_ALL"}
    env["LC_CTYPE"] = "C.UTF-8"
    subprocess.run(["cpack", "-G", GENERATORS, "-B", out], cwd=build, env=env, check=True,
                   stdout=subprocess.DEVNULL)
    return {f: os.path.join(out, f) for f in os.listdir(out)
            if os.path.isfile(os.path.join(out, f))}


def files_under(folder):
    """Every file below `folder`, as paths relative to it, sorted (a site has folders)."""
    return sorted(os.path.relpath(os.path.join(top, name), folder)
                  for top, _, names in os.walk(folder) for name in names)


def first_difference(a, b):
    with open(a, "rb") as f, open(b, "rb") as g:
        x, y = f.read(), g.read()
    at = next((i for i, (p, q) in enumerate(zip(x, y)) if p != q), min(len(x), len(y)))
    return f"{len(x)} and {len(y)} bytes, first difference at byte {at}"


class Reproducible(unittest.TestCase):
    def test_a_second_build_elsewhere_gives_the_same_packages(self):
        work = tempfile.mkdtemp(prefix="vermicor-again-")
        if not os.environ.get("VERMICOR_KEEP"):
            self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        # --version's commit is written at build time: a commit made since the build makes the
        # second build's differ. (Building again here would relink programs that other tests
        # are running.)
        now = os.path.join(work, "commit.h")
        subprocess.run(["cmake", f"-DSOURCE_DIR={SOURCE}", f"-DOUTPUT={now}", "-P",
                        os.path.join(SOURCE, "cmake", "commit_header.cmake")], check=True)
        with open(now) as f, open(os.path.join(BUILD, "src", "generated", "commit.h")) as g:
            self.assertEqual(g.read(), f.read(), "the build is older than the tree's commit: "
                             "build it again")
        first = packages(BUILD, os.path.join(work, "first"))
        self.assertTrue(first, "cpack made nothing")

        copy = os.path.join(work, "Mes projets", "démo vermicor")
        copy_tree(SOURCE, copy)
        build = os.path.join(copy, "out", "again")
        umask = os.umask(0o022)
        os.umask(umask)
        jobs = len(os.sched_getaffinity(0))
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("LC_") and k not in ("SOURCE_DATE_EPOCH", "MAKEFLAGS")}
        # Time zones and locales other than this run's: a POSIX TZ needs no zone files, and
        # C.UTF-8 is in every Debian's C library.
        env["TZ"] = "XST-13:45" if os.environ.get("TZ", "UTC") in ("", "UTC", "UTC0") else "UTC"
        env["LANG"] = "C" if os.environ.get("LANG") == "C.UTF-8" else "C.UTF-8"
        options = ["-G", "Ninja", "-DVERMICOR_TESTS=OFF"]
        for name in ("CMAKE_BUILD_TYPE", "CMAKE_TOOLCHAIN_FILE", "VERMICOR_WERROR"):
            value = cache(BUILD, name)
            if value:
                if name == "CMAKE_TOOLCHAIN_FILE" and value.startswith(SOURCE + os.sep):
                    value = os.path.join(copy, os.path.relpath(value, SOURCE))
                options.append(f"-D{name}={value}")
        other_umask = 0o002 if umask == 0o022 else 0o022

        def in_other_conditions():
            os.umask(other_umask)

        for command in (["cmake", "-S", copy, "-B", build, *options],
                        ["cmake", "--build", build, "-j", str(max(1, jobs // 2))]):
            subprocess.run(command, env=env, preexec_fn=in_other_conditions, check=True,
                           stdout=subprocess.DEVNULL)
        os.umask(other_umask)
        try:
            second = packages(build, os.path.join(copy, "out", "packages"), env)
        finally:
            os.umask(umask)

        self.assertEqual(sorted(first), sorted(second))
        for name in first:
            with self.subTest(name):
                self.assertTrue(filecmp.cmp(first[name], second[name], shallow=False),
                                first_difference(first[name], second[name]))
        for folder in FOLDERS:
            names = files_under(os.path.join(BUILD, folder))
            self.assertEqual(names, files_under(os.path.join(build, folder)))
            for name in names:
                a, b = os.path.join(BUILD, folder, name), os.path.join(build, folder, name)
                with self.subTest(os.path.join(folder, name)):
                    self.assertTrue(filecmp.cmp(a, b, shallow=False), first_difference(a, b))


if __name__ == "__main__":
    BUILD, SOURCE, GENERATORS = (os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]),
                                 sys.argv[3])
    FOLDERS = sys.argv[4:]
    del sys.argv[1:]
    if not os.path.exists(os.path.join(SOURCE, ".git")):
        print("skipped: the sources are not a git clone")
        sys.exit(77)
    unittest.main(verbosity=2)
