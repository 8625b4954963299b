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

    def cpu_seconds(self, name):
        """The CPU time (user and system, in seconds, all threads) used so far by this prefix's
        running processes of that name ("vermicor.exe"), read from /proc."""
        total = 0
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/comm") as f:
                    if f.read().strip() != name:
                        continue
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if f"WINEPREFIX={self.path}".encode() not in f.read().split(b"\0"):
                        continue
                with open(f"/proc/{pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                total += int(fields[11]) + int(fields[12])  # utime, stime
            except OSError:  # gone meanwhile, or not ours to read
                continue
        return total / os.sysconf("SC_CLK_TCK")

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
