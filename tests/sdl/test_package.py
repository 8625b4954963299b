"""Installing: cmake --install into a temporary prefix gives a program that runs (its images
found beside its resolved executable, through the bin/ link), and cpack builds a .deb with its
dependencies, its files, a valid desktop entry and screen-saver config, and no lintian errors,
whose program, unpacked, runs.
Usage: test_package.py BUILD_DIR [SYSROOT] (the sysroot of a build for another CPU, whose package
lists apt resolves that package's dependencies against). With VERMICOR_DEB set to a .deb, that
package is the one tested (a release's, say) instead of one cpack makes."""

import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from xml.etree import ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
import test_docs_links  # noqa: E402
from harness import DemoTestCase  # noqa: E402

BUILD = SYSROOT = None
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ICON_SIZES = (16, 32, 48, 64, 128, 256)
ELF_MACHINES = {62: "amd64", 183: "arm64"}  # Debian's name of the CPU a program is built for


def sanitized():
    """Whether BUILD is a sanitizer build: never shipped, and built without fortify (the
    sanitizers check those calls their own way)."""
    with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
        return "VERMICOR_SANITIZE:BOOL=ON" in f.read()


class InstalledTestCase(DemoTestCase):
    def assert_runs_with_its_images(self, entry):
        """The demo started through `entry` draws its scene, both images found, and Escape
        ends it with status 0."""
        demo, wid = self.start_windowed(binary=entry)
        self.assertTrue(self.server.wait_drawing(wid))
        shot = self.server.screenshot(wid)
        self.server.key(wid, "Escape")
        self.assertEqual(demo.wait(5), 0)
        self.assertEqual(demo.stderr(), "", "both images found")
        self.assertGreater(harness.colourfulness(shot), 300)


class Installed(InstalledTestCase):
    def test_the_installed_entry_point_runs_the_demo_with_its_images(self):
        prefix = tempfile.mkdtemp(prefix="vermicor-prefix-")
        self.addCleanup(shutil.rmtree, prefix)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True,
                       capture_output=True)
        entry = os.path.join(prefix, "bin", "vermicor")
        self.assertTrue(os.path.islink(entry))
        for path in ("lib/vermicor/Data/images/Tube.bmp", "share/applications/vermicor.desktop",
                     "share/doc/vermicor/README.md", "share/doc/vermicor/copyright",
                     *(f"share/icons/hicolor/{n}x{n}/apps/vermicor.png" for n in ICON_SIZES)):
            self.assertTrue(os.path.isfile(os.path.join(prefix, path)), path)

        self.assert_runs_with_its_images(entry)


class DebianPackage(InstalledTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.out = tempfile.mkdtemp(prefix="vermicor-deb-")
        if os.environ.get("VERMICOR_DEB"):
            cls.deb = os.path.abspath(os.environ["VERMICOR_DEB"])
        else:
            subprocess.run(["cpack", "-G", "DEB", "-B", cls.out], cwd=BUILD, check=True,
                           capture_output=True)
            cls.deb = next(os.path.join(cls.out, f) for f in os.listdir(cls.out)
                           if f.endswith(".deb"))
        cls.root = os.path.join(cls.out, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out)
        super().tearDownClass()

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], check=True,
                              capture_output=True, text=True).stdout.strip()

    def test_declares_what_a_fresh_system_needs(self):
        depends = self.field("Depends")
        # libgl1 and libegl1: SDL opens them at run time, so no library scan finds them.
        for package in ("libsdl2-2.0-0", "libglu1-mesa", "libgl1-mesa-dri", "libxrandr2",
                        "libgl1", "libegl1"):
            self.assertIn(package, depends.replace(",", " ").split())
        self.assertIn("libopengl0", depends)
        self.assertIn("xfonts-base", self.field("Recommends"))
        self.assertIn("xscreensaver", self.field("Suggests"))
        self.assertIn("vermicor", subprocess.run(["dpkg-deb", "-I", self.deb], check=True,
                                                 capture_output=True, text=True).stdout)

    def test_is_of_the_architecture_its_program_is_built_for(self):
        with open(os.path.join(self.root, "usr", "lib", "vermicor", "vermicor"), "rb") as f:
            machine = int.from_bytes(f.read(20)[18:20], "little")  # the ELF header's e_machine
        self.assertEqual(self.field("Architecture"), ELF_MACHINES[machine])

    def test_apt_resolves_every_dependency(self):
        # A dry run: nothing is installed. A package for another CPU is resolved against the
        # package lists of the sysroot it was built with, from nothing installed, as apt on a
        # fresh system of that CPU would.
        arch = self.field("Architecture")
        host = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True,
                              text=True).stdout.strip()
        other = []
        if arch != host:
            if not SYSROOT:
                self.skipTest(f"apt here resolves {host} packages, and no {arch} sysroot is given")
            other = ["-o", "Dir=" + SYSROOT, "-o", "APT::Architecture=" + arch,
                     "-o", "Debug::NoLocking=1"]
        dry = subprocess.run(["apt-get", "-s", "-q", *other, "install", self.deb],
                             capture_output=True, text=True)
        self.assertEqual(dry.returncode, 0, dry.stdout + dry.stderr)

    def test_its_version_is_the_one_its_changelog_manual_and_metainfo_name(self):
        version = self.field("Version")
        doc = os.path.join(self.root, "usr", "share")
        with gzip.open(os.path.join(doc, "doc", "vermicor", "changelog.gz"), "rt") as f:
            self.assertTrue(f.readline().startswith(f"vermicor ({version}) "))
        with open(os.path.join(SOURCE, "CHANGELOG.md")) as f:
            newest = re.search(r"^## \S+ \((\d{4}-\d\d-\d\d)\)$", f.read(), re.M).group(1)
        with gzip.open(os.path.join(doc, "man", "man6", "vermicor.6.gz"), "rt") as f:
            self.assertIn(f'"{newest}" "vermicor {version}"', f.readline())
        with open(os.path.join(doc, "metainfo", "example.vermicor.Vermicor.metainfo.xml")) as f:
            self.assertIn(f'<release version="{version}" date="', f.read())

    def test_holds_the_program_its_images_its_entry_and_its_icons(self):
        listing = subprocess.run(["dpkg-deb", "-c", self.deb], check=True, capture_output=True,
                                 text=True).stdout
        for path in ("./usr/bin/vermicor -> ../lib/vermicor/vermicor",
                     "./usr/lib/vermicor/vermicor", "./usr/lib/vermicor/vermicor-display-guard",
                     "./usr/lib/vermicor/vermicor-message-box",
                     "./usr/lib/vermicor/Data -> ../../share/vermicor/Data",
                     "./usr/share/vermicor/Data/images/Tube.bmp",
                     "./usr/share/vermicor/Data/images/background.bmp",
                     "./usr/share/applications/vermicor.desktop",
                     "./usr/share/metainfo/example.vermicor.Vermicor.metainfo.xml",
                     "./usr/share/man/man6/vermicor.6.gz",
                     "./usr/share/doc/vermicor/copyright", "./usr/share/doc/vermicor/changelog.gz",
                     "./usr/share/doc/vermicor/README.md",
                     "./usr/share/doc/vermicor/README-linux.md",
                     # The screen saver, where xscreensaver runs hacks and reads their settings.
                     "./usr/libexec/xscreensaver/vermicor -> ../../lib/vermicor/vermicor",
                     "./usr/share/xscreensaver/config/vermicor.xml",
                     *(f"./usr/share/icons/hicolor/{n}x{n}/apps/vermicor.png" for n in ICON_SIZES)):
            self.assertIn(path, listing)

    def test_its_programs_are_compiled_fortified(self):
        # lintian sees fortification only in a __*_chk call, which a program whose every call
        # is checked at compile time lacks (the package overrides that tag): the compile
        # commands say it. A sanitizer build checks those calls its own way.
        commands = os.path.join(BUILD, "compile_commands.json")
        if not os.path.exists(commands) or sanitized():
            self.skipTest("no compile commands of a build without sanitizers")
        with open(commands) as f:
            for entry in json.load(f):
                if "/src/" in entry["file"]:
                    for flag in ("-D_FORTIFY_SOURCE=2", "-fstack-protector-strong"):
                        self.assertIn(flag, entry["command"], entry["file"])

    def test_every_link_of_its_documents_resolves_where_they_are_installed(self):
        doc = os.path.join(self.root, "usr", "share", "doc", "vermicor")
        documents = sorted(name for name in os.listdir(doc) if name.endswith(".md"))
        self.assertIn("README-linux.md", documents)
        self.assertEqual(test_docs_links.problems(doc, documents), [])

    def test_its_program_unpacked_runs_the_demo_with_its_images(self):
        self.assert_runs_with_its_images(os.path.join(self.root, "usr", "bin", "vermicor"))

    def test_lintian_reports_no_errors_and_the_desktop_entry_and_metainfo_are_valid(self):
        # Every tag shown, down to the informational ones: none of them about hardening
        # (the package's overrides say why the one left is not a fault), but in a sanitizer
        # build, which is never shipped and is built without fortify.
        lint = subprocess.run(["lintian", "--fail-on", "error", "--display-info", "--pedantic",
                               self.deb], capture_output=True, text=True)
        self.assertEqual(lint.returncode, 0, lint.stdout + lint.stderr)
        if not sanitized():
            self.assertNotIn("hardening-", lint.stdout)
        share = os.path.join(self.root, "usr", "share")
        entry = os.path.join(share, "applications", "vermicor.desktop")
        valid = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual(valid.returncode, 0, valid.stdout + valid.stderr)
        # Warnings fail too; the metainfo must name the desktop entry the package installs.
        metainfo = os.path.join(share, "metainfo", "example.vermicor.Vermicor.metainfo.xml")
        valid = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo],
                               capture_output=True, text=True)
        self.assertEqual(valid.returncode, 0, valid.stdout + valid.stderr)
        with open(metainfo) as f:
            self.assertIn('<launchable type="desktop-id">vermicor.desktop</launchable>', f.read())
        # What xscreensaver's settings read: the hack's name, label, GL, its --root and a
        # description.
        saver = ElementTree.parse(os.path.join(share, "xscreensaver", "config",
                                               "vermicor.xml")).getroot()
        self.assertEqual((saver.tag, saver.get("name"), saver.get("_label"), saver.get("gl")),
                         ("screensaver", "vermicor", "Vermicor", "yes"))
        self.assertEqual(saver.find("command").get("arg"), "--root")
        self.assertTrue(saver.findtext("_description").strip())


if __name__ == "__main__":
    harness.require("Xvfb", "xdotool", "cpack", "dpkg-deb", "lintian", "desktop-file-validate",
                    "appstreamcli")
    BUILD = sys.argv.pop(1)
    SYSROOT = sys.argv.pop(1) if len(sys.argv) > 1 and os.path.isdir(sys.argv[1]) else None
    InstalledTestCase.binary = None
    unittest.main(verbosity=2)
