"""Runs a command with DISPLAY set to a private Xvfb, and stops the server afterwards.
Usage: with_xvfb.py COMMAND [ARGS...]"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from harness import XServer  # noqa: E402

server = XServer()
try:
    sys.exit(subprocess.run(sys.argv[1:], env=server.env()).returncode)
finally:
    server.stop()
