"""The headless build's program run as its tests drive it: its events, the boxes' answers and
the folder its frames land in given in its environment (src/platform/headless/script.h), with
no display of any kind."""

import os
import subprocess
import tempfile

from PIL import Image


class HeadlessRun:
    """One run of a headless build's `binary` to its end: `status`, the `lines` of its stderr
    and its `frames` (PIL images, in the order presented). `events` and `answers` are the
    script's texts; `args` the command line after the program's name; `env` adds to the
    environment; `frames=False` asks for none."""

    def __init__(self, binary, events, answers="", env=None, frames=True, args=(), timeout=30):
        with tempfile.TemporaryDirectory(prefix="vermicor-headless-") as folder:
            run_env = dict(os.environ, VERMICOR_HEADLESS_EVENTS=events,
                           VERMICOR_HEADLESS_ANSWERS=answers, **(env or {}))
            if frames:
                run_env["VERMICOR_HEADLESS_FRAMES"] = folder
            proc = subprocess.run([binary, *args], env=run_env, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=timeout)
            self.status = proc.returncode
            self.lines = proc.stderr.splitlines()
            self.frames = []
            for name in sorted(os.listdir(folder)):
                with Image.open(os.path.join(folder, name)) as image:
                    self.frames.append(image.convert("RGB"))

    def sizes(self):
        return [frame.size for frame in self.frames]
