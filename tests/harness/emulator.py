"""The build's programs under an emulator: a build for another CPU (arm64) runs here under
qemu-user, whose command CTest gives in VERMICOR_EMULATOR (empty or unset for a build for this
machine)."""

import atexit
import os
import shlex
import shutil
import sys
import tempfile

EMULATOR = tuple(shlex.split(os.environ.get("VERMICOR_EMULATOR", "")))
if EMULATOR:  # found once, so that a test's own PATH does not lose it
    EMULATOR = (shutil.which(EMULATOR[0]) or EMULATOR[0],) + EMULATOR[1:]
# How long a test holds a key: the demo reads its key table once a frame, and a frame under the
# emulator takes several times as long (50 ms and more here, against a few natively).
KEY_HOLD = 0.5 if EMULATOR else 0.15
# The programs the demo starts from its own folder.
HELPERS = ("vermicor-display-guard", "vermicor-message-box")

_staged = {}


def emulated(binary):
    """The program to start under EMULATOR in place of `binary`, in a folder of its own.

    The demo starts its helpers, found beside it, by exec; this machine's kernel cannot run a
    program for another CPU by itself (no binfmt_misc entry for it is assumed), but it runs a
    script. So the folder holds a copy of the program (qemu-user resolves /proc/self/exe, so a
    link would lead the demo back to the build folder), a link to its Data/, and each helper as a
    script that starts the real one under the emulator, its arguments and descriptors as given.
    A program with no helpers beside it (a test's copy) is its own answer."""
    if not EMULATOR:
        return binary
    binary = os.path.realpath(binary)  # its folder is the resolved one (an installed link)
    folder = os.path.dirname(binary)
    if not all(os.path.exists(os.path.join(folder, helper)) for helper in HELPERS):
        return binary
    if binary not in _staged:
        stage = tempfile.mkdtemp(prefix="vermicor-emulated-")
        atexit.register(shutil.rmtree, stage, True)
        shutil.copy2(binary, stage)
        if os.path.isdir(os.path.join(folder, "Data")):
            os.symlink(os.path.join(folder, "Data"), os.path.join(stage, "Data"))
        for helper in HELPERS:
            script = os.path.join(stage, helper)
            with open(script, "w") as f:
                f.write("#!/bin/sh\nexec %s %s \"$@\"\n" % (
                    " ".join(shlex.quote(word) for word in EMULATOR),
                    shlex.quote(os.path.join(folder, helper))))
            os.chmod(script, 0o755)
        _staged[binary] = os.path.join(stage, os.path.basename(binary))
    return _staged[binary]


def skip_under_emulator(reason):
    """Ends a test file as skipped (77), saying why, when the build's programs run under the
    emulator."""
    if EMULATOR:
        print("skipped under the emulator: " + reason)
        sys.exit(77)
