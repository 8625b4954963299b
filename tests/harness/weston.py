"""Weston, the Wayland compositor, on a private runtime folder: nested in a private Xvfb (its x11
backend: keys come from xdotool on that Xvfb, pictures from weston-screenshooter), or headless;
natively or with Xwayland."""

import os
import re
import shutil
import subprocess
import tempfile
import time

from PIL import Image

from .common import terminate, wait_for
from .desktop import XServer


def without_zenity():
    """A PATH that holds no zenity: SDL's Wayland message boxes then take the stderr fallback
    (answered as the escape button would be), the same on every machine."""
    return tempfile.mkdtemp(prefix="empty-path-")


class Weston:
    """Weston on a private runtime folder: nested in a private Xvfb (x11 backend, 800x600,
    with a seat), or in the Xvfb `x` given (left running by stop()), or headless (no seat)."""

    SOCKET = "vermicor-test-wayland"

    def __init__(self, headless=False, xwayland=False, scale=1, x=None):
        self.runtime = tempfile.mkdtemp(prefix="xdg-runtime-")
        os.chmod(self.runtime, 0o700)
        self.own_x = x is None
        self.x = None if headless else x or XServer()
        self.log = open(os.path.join(self.runtime, "weston.log"), "w")
        args = ["weston", f"--socket={self.SOCKET}", "--idle-time=0", "--debug"]
        if headless:
            args.append("--backend=headless-backend.so")
        else:
            # Larger than the demo's 640 x 480, so that F1 really asks for a mode of its own.
            args += ["--backend=x11-backend.so", "--width=800", "--height=600",
                     f"--scale={scale}"]
        if xwayland:
            args.append("--xwayland")
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        env.pop("WAYLAND_DISPLAY", None)
        if self.x:
            env["DISPLAY"] = self.x.display
        self.proc = subprocess.Popen(args, env=env, stdout=self.log, stderr=self.log,
                                     stdin=subprocess.DEVNULL)
        if not wait_for(lambda: os.path.exists(os.path.join(self.runtime, self.SOCKET)), 10):
            raise RuntimeError("weston did not start: " + self.weston_log())
        self.xdisplay = None
        if xwayland:
            found = wait_for(lambda: re.search(r"xserver listening on display (:\d+)",
                                               self.weston_log()), 10)
            if not found:
                raise RuntimeError("no Xwayland: " + self.weston_log())
            self.xdisplay = found.group(1)
        self.path = without_zenity()

    def hang_boxes(self):
        """Puts a zenity on the demo's PATH that shows nothing and never answers, as a box
        waits for a person; returns the file that appears while one is open."""
        shown = os.path.join(self.path, "box-open")
        stub = os.path.join(self.path, "zenity")
        with open(stub, "w") as f:
            f.write(f"#!/bin/sh\n: > '{shown}'\nexec /bin/sleep 600\n")
        os.chmod(stub, 0o755)
        return shown

    def weston_log(self):
        self.log.flush()
        with open(self.log.name) as f:
            return f.read()

    def env(self, native=True, debug=False):
        """The demo's environment: natively on Wayland, or through Xwayland."""
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, PATH=self.path, LP_NUM_THREADS="2")
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_DEBUG"):
            env.pop(name, None)
        if native:
            env.update(WAYLAND_DISPLAY=self.SOCKET, SDL_VIDEODRIVER="wayland")
        else:
            env["DISPLAY"] = self.xdisplay
        if debug:
            env["WAYLAND_DEBUG"] = "client"
        return env

    def key(self, key, hold=0.15):
        """A key held as a person holds it, typed into Weston's window on the Xvfb."""
        self.x.run("xdotool", "keydown", key)
        time.sleep(hold)
        self.x.run("xdotool", "keyup", key)

    def hold(self, key, until, timeout=10.0):
        """Holds a key down until `until()` is true (or `timeout` seconds pass), as a person
        holds a key until the program reacts: a slow driver's frame (softpipe's take 0.1 s
        and more) may outlast a short press. Returns what `until` last gave."""
        self.x.run("xdotool", "keydown", key)
        try:
            return wait_for(until, timeout, 0.1)
        finally:
            self.x.run("xdotool", "keyup", key)

    def screenshot(self):
        folder = tempfile.mkdtemp(prefix="weston-shot-")
        try:
            subprocess.run(["weston-screenshooter"], cwd=folder, check=True, timeout=20,
                           env=dict(os.environ, XDG_RUNTIME_DIR=self.runtime,
                                    WAYLAND_DISPLAY=self.SOCKET), capture_output=True)
            name = next(f for f in os.listdir(folder) if f.endswith(".png"))
            with Image.open(os.path.join(folder, name)) as shot:
                return shot.convert("RGB")
        finally:
            shutil.rmtree(folder)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def stop(self):
        terminate(self.proc)
        self.log.close()
        if self.x and self.own_x:
            self.x.stop()
        shutil.rmtree(self.runtime, ignore_errors=True)
        shutil.rmtree(self.path, ignore_errors=True)
