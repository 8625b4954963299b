"""Runs a Windows program under Wine in a fresh prefix of its own, and returns its exit status.
The prefix is made with .NET and Gecko left out (they would be offered for download) and Wine's
debug output off, and removed afterwards. Usage: wine_run.py PROGRAM.exe [ARGS...]"""

import os
import shutil
import subprocess
import sys
import tempfile


class Prefix:
    """A fresh Wine prefix, ready to run programs."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="wineprefix-")
        self.env = dict(os.environ, WINEPREFIX=self.path, WINEDLLOVERRIDES="mscoree,mshtml=",
                        WINEDEBUG="-all", WINEARCH="win64")
        subprocess.run(["wine", "wineboot", "-i"], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=120)

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        shutil.rmtree(self.path, ignore_errors=True)


if __name__ == "__main__":
    prefix = Prefix()
    try:
        status = subprocess.run(["wine", *sys.argv[1:]], env=prefix.env).returncode
    finally:
        prefix.close()
    sys.exit(status)
