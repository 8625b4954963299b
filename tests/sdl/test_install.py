"""The .deb as a user installs it: with apt, into a minimal Debian 12 root that holds nothing but
what the package pulls in (mmdebstrap --variant=minbase, from this machine's apt sources).

For a package of this machine's CPU (amd64): apt installs it in the root; the installed
/usr/bin/vermicor, run in the root (chroot) on an Xvfb of the test's, asks its question, draws
the scene's first frame (the build's own first frame, drawn here) and ends with status 0 on
Escape; the installed screen-saver hack draws into a window of the test's own; the program runs
natively on Wayland, in a Weston of this machine's whose socket is the root's (a Weston in the
root would bring Mesa's EGL and GL with it, and hide the very dependencies this test is for);
and `apt-get purge vermicor` leaves no file of the package.

For a package of another CPU (arm64): apt resolves the package in an arm64 root and it is
unpacked there with its dependencies (no package's scripts run: this machine runs no arm64
program by itself, without binfmt_misc), and the installed program and its saver hack draw the
scene under qemu-user with the root as its file system. Installing with dpkg and purging need
dpkg running in the root, and Wayland is left to the native package: not done.

The root, once made, is kept (VERMICOR_INSTALL_CACHE, by default /var/cache/vermicor-install),
keyed by the package's architecture, Depends and Recommends and this machine's apt sources:
made again only when they change. Each run works on an overlay of it, gone when the run ends.
Needs root (mmdebstrap, chroot, mounts); skipped (77) without it.

Usage: test_install.py BUILD_DIR (with vermicor and tests/sdl/libfirst_frame.so; a build without
the tests, a release's, has no shim: its X11 picture is checked on screen, and Wayland is left
out). With
VERMICOR_DEB set to a .deb, that package is the one tested instead of one cpack makes."""

import fcntl
import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
CACHE = os.environ.get("VERMICOR_INSTALL_CACHE", "/var/cache/vermicor-install")
RECIPE = 2  # raise when the way the root is made changes: every cached root is made again
SHIM = os.path.join("tests", "sdl", "libfirst_frame.so")
# The most a channel of the installed program's first frame may differ from the build's, of 255:
# the same program and the same Mesa (the root's packages are this machine's), so in practice 0;
# the bound of the first-frame test across CPUs leaves room for a Mesa update in one of the two.
TOLERANCE = 2
PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


def log(text):
    print(text, flush=True)


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], check=True, capture_output=True,
                          text=True).stdout.strip()


def apt_sources():
    """This machine's enabled apt sources files, as scripts/apt_sources.sh finds them."""
    found = []
    for path in ["/etc/apt/sources.list", *sorted(glob.glob("/etc/apt/sources.list.d/*.list")),
                 *sorted(glob.glob("/etc/apt/sources.list.d/*.sources"))]:
        if os.path.isfile(path):
            with open(path) as f:
                if re.search(r"^[^#\s]", f.read(), re.M):
                    found.append(path)
    return found


def package_names(relation):
    """The packages a Depends or Recommends field names, the first of each alternative."""
    return [re.split(r"[\s(]", alternative.split("|")[0].strip())[0]
            for alternative in relation.split(",") if alternative.strip()]


class Root:
    """The cached root for a package, made when missing, and the overlay this run works on
    (mounted in the test's own mount namespace, so gone with the test)."""

    def __init__(self, deb, arch, host_arch):
        self.deb, self.arch, self.foreign = deb, arch, arch != host_arch
        self.sources = apt_sources()
        if not self.sources:
            raise RuntimeError("no apt sources in /etc/apt to take the packages from")
        key = hashlib.sha256()
        for part in (str(RECIPE), arch, field(deb, "Depends"), field(deb, "Recommends")):
            key.update(part.encode() + b"\n")
        for path in self.sources:
            with open(path, "rb") as f:
                key.update(f.read())
        self.name = f"{arch}-{key.hexdigest()[:16]}"
        self.cached = os.path.join(CACHE, self.name)
        os.makedirs(CACHE, exist_ok=True)
        # Shared while a run uses a root, exclusive while one is made or an old one removed.
        self.lock = open(os.path.join(CACHE, "lock"), "w")
        done = os.path.join(self.cached, "done")
        self.cold = False
        if os.path.exists(done):
            fcntl.flock(self.lock, fcntl.LOCK_SH)
        if not os.path.exists(done):
            fcntl.flock(self.lock, fcntl.LOCK_UN)
            fcntl.flock(self.lock, fcntl.LOCK_EX)
            if not os.path.exists(done):
                self.cold = True
                self.make()
            fcntl.flock(self.lock, fcntl.LOCK_SH)  # a downgrade: no other run gets in between
        with open(os.path.join(self.cached, "pulled")) as f:
            self.pulled = f.read().split()
        self.work = tempfile.mkdtemp(prefix="vermicor-install-")
        for name in ("upper", "work", "root", "share"):
            os.mkdir(os.path.join(self.work, name))
        self.path = os.path.join(self.work, "root")
        # A folder of the test's, at the same path in the root: a file put there (the package,
        # the first-frame shim) is reached by the same name from both sides.
        self.share = os.path.join(self.work, "share")
        os.chmod(self.share, 0o755)  # apt's downloader, a user of its own, reads the package
        subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                        f"lowerdir={self.cached}/root,upperdir={self.work}/upper,"
                        f"workdir={self.work}/work", self.path], check=True)
        if not self.foreign:
            subprocess.run(["mount", "-t", "proc", "proc", f"{self.path}/proc"], check=True)
            for folder in ("sys", "dev"):
                subprocess.run(["mount", "--rbind", f"/{folder}", f"{self.path}/{folder}"],
                               check=True)
        os.makedirs(self.path + self.share)
        subprocess.run(["mount", "--bind", self.share, self.path + self.share], check=True)
        self.mounted = True

    def make(self):
        """Makes the root in the cache: what the package pulls in, without the package."""
        log(f"Making the {self.arch} root in {self.cached} (once for these dependencies)")
        for old in glob.glob(os.path.join(CACHE, f"{self.arch}-*")):
            shutil.rmtree(old)
        new = self.cached + ".new"
        shutil.rmtree(new, ignore_errors=True)
        os.makedirs(new)
        root = os.path.join(new, "root")
        start = time.monotonic()
        if self.foreign:
            # Unpacked, not installed: the package's dependencies as apt resolves them for
            # that CPU, recommendations included as apt installs them; /bin, /sbin and /lib as
            # links into /usr, as on an installed Debian 12.
            wanted = package_names(field(self.deb, "Depends")) + \
                package_names(field(self.deb, "Recommends"))
            subprocess.run(
                ["mmdebstrap", "--quiet", "--variant=extract", f"--architectures={self.arch}",
                 "--setup-hook=for d in bin sbin lib; do mkdir -p \"$1/usr/$d\" && "
                 "ln -s \"usr/$d\" \"$1/$d\"; done",
                 "--aptopt=APT::Install-Recommends \"true\"", "--skip=cleanup/apt",
                 "--include=" + ",".join(wanted), "bookworm", root, *self.sources],
                check=True, capture_output=True)
            pulled = sorted(os.path.basename(d).split("_")[0] for d in
                            glob.glob(os.path.join(root, "var/cache/apt/archives/*.deb")))
            shutil.rmtree(os.path.join(root, "var/cache/apt/archives"), ignore_errors=True)
            # qemu's -L prefix looks only inside the root: links to an absolute path must
            # point there relatively.
            for folder, dirs, files in os.walk(root):
                for name in dirs + files:
                    link = os.path.join(folder, name)
                    if os.path.islink(link) and os.readlink(link).startswith("/"):
                        target = os.path.relpath(root + os.readlink(link), folder)
                        os.unlink(link)
                        os.symlink(target, link)
        else:
            subprocess.run(["mmdebstrap", "--quiet", "--variant=minbase",
                            "--skip=cleanup/apt/lists", "bookworm", root, *self.sources],
                           check=True, capture_output=True)
            # This machine's apt settings too (a proxy, a mirror's dates), as its own apt
            # runs with them.
            shutil.copytree("/etc/apt/apt.conf.d", os.path.join(root, "etc/apt/apt.conf.d"),
                            dirs_exist_ok=True)
            with open(os.path.join(root, "var/lib/dpkg/status")) as f:
                before = set(re.findall(r"^Package: (\S+)", f.read(), re.M))
            shutil.copy(self.deb, os.path.join(root, "tmp", "vermicor.deb"))
            for command in ("apt-get install -y -q /tmp/vermicor.deb",
                            "dpkg --purge vermicor", "apt-get clean"):
                done = subprocess.run(
                    ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                     'mount -t proc proc "$0/proc" && exec chroot "$0" /usr/bin/env -i '
                     f'PATH={PATH} DEBIAN_FRONTEND=noninteractive HOME=/root {command}', root],
                    capture_output=True, text=True)
                if done.returncode != 0:
                    raise RuntimeError(f"{command} in the root: {done.stdout}{done.stderr}")
            os.unlink(os.path.join(root, "tmp", "vermicor.deb"))
            with open(os.path.join(root, "var/lib/dpkg/status")) as f:
                pulled = sorted(set(re.findall(r"^Package: (\S+)", f.read(), re.M)) - before)
        with open(os.path.join(new, "pulled"), "w") as f:
            f.write("\n".join(pulled) + "\n")
        with open(os.path.join(new, "done"), "w") as f:
            f.write(f"made in {time.monotonic() - start:.0f} s\n")
        os.rename(new, self.cached)
        log(f"The root: {len(pulled)} packages pulled in, made in "
            f"{time.monotonic() - start:.0f} s")

    def run(self, command, check=True):
        """A shell command in the root (chroot), as root there, with nothing of this
        machine's environment."""
        done = subprocess.run(
            ["/usr/sbin/chroot", self.path, "/usr/bin/env", "-i", f"PATH={PATH}", "HOME=/root",
             "DEBIAN_FRONTEND=noninteractive", "sh", "-c", command],
            capture_output=True, text=True)
        if check and done.returncode != 0:
            raise AssertionError(f"{command} in the root: status {done.returncode}\n"
                                 f"{done.stdout}{done.stderr}")
        return done.stdout

    def prefix(self, names):
        """The command that starts a program in the root with these of its environment's
        variables (the display, the first-frame shim's), and no others."""
        script = os.path.join(self.work, "in-root")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n"
                    f'exec /usr/sbin/chroot {self.path} /usr/bin/env -i PATH={PATH} HOME=/root '
                    + " ".join(f'${{{n}:+{n}="${n}"}}' for n in names) + ' "$@"\n')
        os.chmod(script, 0o755)
        return (script,)

    def close(self):
        """Unmounts the overlay and what is mounted in it, and only then removes this run's
        folder: /dev and /sys are this machine's own, bound into the root."""
        if self.mounted:
            subprocess.run(["umount", "--recursive", self.path], check=False)
            self.mounted = False
        with open("/proc/self/mountinfo") as f:
            left = [line.split()[4] for line in f
                    if line.split()[4].startswith(self.work + os.sep)]
        if left:
            log(f"still mounted, so {self.work} is left in place: {' '.join(left)}")
        else:
            shutil.rmtree(self.work, ignore_errors=True)
        self.lock.close()


ROOT = DEB = BUILD = PACKAGED = None
IN_ROOT_ENV = ("DISPLAY", "LP_NUM_THREADS", "LD_PRELOAD", "VERMICOR_FIRST_FRAME",
               "XDG_RUNTIME_DIR", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")


def prepare():
    """The package, its root and this run's overlay of it; the emulator for a package of
    another CPU, with the root as its file system (before the harness reads it)."""
    global ROOT, DEB, PACKAGED
    if os.environ.get("VERMICOR_DEB"):
        DEB = os.path.abspath(os.environ["VERMICOR_DEB"])
    else:
        PACKAGED = tempfile.mkdtemp(prefix="vermicor-install-deb-")
        subprocess.run(["cpack", "-G", "DEB", "-B", PACKAGED], cwd=BUILD, check=True,
                       capture_output=True)
        DEB = next(os.path.join(PACKAGED, f) for f in os.listdir(PACKAGED)
                   if f.endswith(".deb"))
    host = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True,
                          text=True).stdout.strip()
    start = time.monotonic()
    ROOT = Root(DEB, field(DEB, "Architecture"), host)
    log(f"The root is {'made' if ROOT.cold else 'from the cache'} ({ROOT.name}, "
        f"{time.monotonic() - start:.1f} s): {len(ROOT.pulled)} packages pulled in")
    if ROOT.foreign:
        emulator = os.environ.get("VERMICOR_EMULATOR", "qemu-aarch64-static").split()[0]
        os.environ["VERMICOR_EMULATOR"] = f"{emulator} -L {ROOT.path}"
    shutil.copy(DEB, os.path.join(ROOT.share, "vermicor.deb"))


if __name__ == "__main__":
    if os.geteuid() != 0 or not shutil.which("mmdebstrap"):
        print("skipped: needs root and mmdebstrap (a root made, chroot, mounts)")
        sys.exit(77)
    if not os.environ.get("VERMICOR_INSTALL_NAMESPACE"):
        # The whole test in a mount namespace of its own: the overlay and the root's /proc,
        # /sys and /dev are gone when it ends, however it ends.
        os.environ["VERMICOR_INSTALL_NAMESPACE"] = "1"
        os.execvp("unshare", ["unshare", "--mount", "--propagation", "private",
                              sys.executable, *sys.argv])
    BUILD = os.path.abspath(sys.argv.pop(1))
    prepare()

sys.path.insert(0, os.path.dirname(HERE))
import harness  # noqa: E402
from harness import DemoTestCase, HostWindow, Weston, assert_scene  # noqa: E402
from PIL import Image, ImageChops  # noqa: E402


class InRootTestCase(DemoTestCase):
    """The demo started in the root, on this test's X server."""

    def setUp(self):
        super().setUp()
        self.prefix = ROOT.prefix(IN_ROOT_ENV)


class Installed(InRootTestCase):
    """apt installs the package in a root of what it pulls in, and the installed program runs
    there."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if ROOT.foreign:
            raise unittest.SkipTest("a package of another CPU is unpacked, not installed")
        install()

    def installed_first_frame(self, env=None):
        """The installed program's first frame, read by a copy of the build's shim in the
        root; the demo started windowed and ended with Escape, status 0."""
        shim = shutil.copy(os.path.join(BUILD, SHIM), ROOT.share)
        frame = os.path.join(ROOT.share, "frame.ppm")
        demo, wid = self.start_windowed(
            env={"LD_PRELOAD": shim, "VERMICOR_FIRST_FRAME": frame}, binary="/usr/bin/vermicor")
        self.assertTrue(harness.wait_for(lambda: os.path.exists(frame) and
                                         os.path.getsize(frame) > 0, 30), demo.stderr())
        self.server.key(wid, "Escape")
        self.assertEqual(demo.wait(10), 0, demo.stderr())
        self.assertEqual(demo.stderr(), "")
        return Image.open(frame).convert("RGB")

    def test_the_installed_program_draws_the_builds_first_frame_on_x11(self):
        if not os.path.exists(os.path.join(BUILD, SHIM)):
            # A build without its tests (a release's) has no shim: the window's picture then.
            demo, wid = self.start_windowed(binary="/usr/bin/vermicor")
            self.assertTrue(self.server.wait_drawing(wid), demo.stderr())
            assert_scene(self, self.server.screenshot(wid))
            self.server.key(wid, "Escape")
            self.assertEqual(demo.wait(10), 0, demo.stderr())
            self.assertEqual(demo.stderr(), "")
            return
        installed = self.installed_first_frame()
        self.prefix = ()
        built = self.first_frame(BUILD)
        assert_scene(self, installed)
        self.assertEqual(installed.size, built.size)
        worst = max(high for _, high in ImageChops.difference(installed, built).getextrema())
        print(f"largest difference of a channel from the build's frame: {worst} of 255")
        self.assertLessEqual(worst, TOLERANCE)

    def test_the_installed_saver_hack_draws_into_a_window_of_the_tests_own(self):
        window = HostWindow(self.server, 320, 240)
        self.addCleanup(window.close)
        saver = self.start(binary="/usr/libexec/xscreensaver/vermicor",
                           args=["--window-id", window.hex])
        self.assertTrue(self.server.wait_drawing(window.hex), saver.stderr())
        assert_scene(self, self.server.screenshot(window.hex))
        window.destroy()
        self.assertEqual(saver.wait(5), 0)
        self.assertEqual(saver.stderr(), "")

    def test_the_installed_program_runs_natively_on_wayland(self):
        if not os.path.exists(os.path.join(BUILD, SHIM)):
            self.skipTest("the first-frame shim is built with the tests")
        weston = Weston()
        self.addCleanup(weston.stop)
        inner = "/run/vermicor-test-xdg"
        os.makedirs(ROOT.path + inner, exist_ok=True)
        subprocess.run(["mount", "--bind", weston.runtime, ROOT.path + inner], check=True)
        self.addCleanup(subprocess.run, ["umount", ROOT.path + inner], check=False)
        shim = shutil.copy(os.path.join(BUILD, SHIM), ROOT.share)
        frame = os.path.join(ROOT.share, "frame-wayland.ppm")
        env = dict(weston.env(), XDG_RUNTIME_DIR=inner, LD_PRELOAD=shim,
                   VERMICOR_FIRST_FRAME=frame)
        # No zenity in the root: the start-up question goes to stderr, answered No.
        demo = harness.Demo(None, "/usr/bin/vermicor", env=env, prefix=self.prefix)
        self.addCleanup(demo.stop)
        # The frame, or the demo's end (a failure, said on stderr).
        self.assertTrue(harness.wait_for(lambda: os.path.exists(frame) and
                                         os.path.getsize(frame) > 0 or
                                         demo.proc.poll() is not None, 30))
        self.assertTrue(os.path.exists(frame), demo.stderr() + weston.weston_log()[-2000:])
        assert_scene(self, Image.open(frame).convert("RGB"))
        weston.key("Escape")
        self.assertEqual(demo.wait(10), 0, demo.stderr())


INSTALLED = []


def install():
    """apt installs the package in the root (once a run), from the test's folder; what it
    installs besides is nothing: the root holds what the package pulls in."""
    if INSTALLED:
        return
    out = ROOT.run(f"apt-get install -y -q {ROOT.share}/vermicor.deb")
    newly = re.search(r"(\d+) newly installed", out)
    assert newly and newly.group(1) == "1", out
    INSTALLED.append(ROOT.run("dpkg -L vermicor").split("\n"))


class Purged(unittest.TestCase):
    def test_purging_it_leaves_no_file_of_the_package(self):
        if ROOT.foreign:
            self.skipTest("purging runs dpkg in the root, which this machine cannot for "
                          "another CPU")
        install()
        ROOT.run("apt-get purge -y -q vermicor")
        # What is left of the package's paths: any file or link; a folder only when no
        # other package owns it.
        with open(os.path.join(ROOT.share, "files"), "w") as f:
            f.write("".join(p + "\n" for p in INSTALLED[0] if p and p != "/."))
        left = ROOT.run(f"files={ROOT.share}/files; "
            "while read -r p; do [ -n \"$p\" ] || continue; "
            "if [ -d \"$p\" ] && [ ! -L \"$p\" ]; then "
            "dpkg -S \"$p\" >/dev/null 2>&1 || echo \"$p\"; "
            "elif [ -e \"$p\" ] || [ -L \"$p\" ]; then echo \"$p\"; fi; done < $files")
        self.assertEqual(left, "")
        self.assertNotIn("vermicor", ROOT.run("dpkg -l | awk '{print $2}'").split())


class Unpacked(harness.DemoTestCase):
    """A package of another CPU: apt resolves it in that CPU's root, it is unpacked there,
    and the installed program draws under the emulator."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if not ROOT.foreign:
            raise unittest.SkipTest("a package of this machine's CPU is installed (Installed)")
        dry = subprocess.run(
            ["apt-get", "-s", "-q", "-o", "Dir=" + ROOT.path, "-o",
             "APT::Architecture=" + ROOT.arch, "-o", "Debug::NoLocking=1", "install",
             os.path.join(ROOT.share, "vermicor.deb")], capture_output=True, text=True)
        if dry.returncode != 0:
            raise AssertionError(dry.stdout + dry.stderr)
        cls.resolved = dry.stdout
        subprocess.run(["dpkg-deb", "-x", DEB, ROOT.path], check=True)

    def test_apt_resolves_it_against_what_the_root_holds(self):
        # The root holds no dpkg records (nothing was installed): apt would install the
        # package and its dependencies, every one of them a package the root was made of.
        wanted = set(re.findall(r"^Inst (\S+)", self.resolved, re.M)) - {"vermicor"}
        self.assertIn("vermicor", re.findall(r"^Inst (\S+)", self.resolved, re.M))
        self.assertEqual(sorted(wanted - set(ROOT.pulled)), [])

    def test_the_unpacked_program_draws_its_scene_under_the_emulator(self):
        entry = os.path.join(ROOT.path, "usr", "bin", "vermicor")
        self.assertTrue(os.path.islink(entry))
        demo, wid = self.start_windowed(binary=os.path.realpath(entry))
        self.assertTrue(self.server.wait_drawing(wid, 60))
        assert_scene(self, self.server.screenshot(wid))
        self.server.key(wid, "Escape", hold=harness.emulator.KEY_HOLD)
        self.assertEqual(demo.wait(30), 0, demo.stderr())
        self.assertEqual(demo.stderr(), "")


    def test_the_unpacked_saver_hack_draws_into_a_window_of_the_tests_own(self):
        hack = os.path.join(ROOT.path, "usr", "libexec", "xscreensaver", "vermicor")
        window = HostWindow(self.server, 320, 240)
        self.addCleanup(window.close)
        saver = self.start(binary=os.path.realpath(hack), args=["--window-id", window.hex])
        self.assertTrue(self.server.wait_drawing(window.hex, 60), saver.stderr())
        assert_scene(self, self.server.screenshot(window.hex))
        window.destroy()
        self.assertEqual(saver.wait(30), 0)
        self.assertEqual(saver.stderr(), "")


if __name__ == "__main__":
    harness.require("Xvfb", "xdotool", "weston", "dpkg-deb")
    try:
        unittest.main(verbosity=2)
    finally:
        ROOT.close()
        if PACKAGED:
            shutil.rmtree(PACKAGED)
