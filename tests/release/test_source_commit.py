"""The commit a build names (--version) and the date its packages carry: from git in a clone,
"-dirty" when a tracked file differs from the commit (an untracked one does not count), from
the file `git archive` fills in within a source archive, and SOURCE_DATE_EPOCH first when set.
scripts/release.sh refuses a tree with uncommitted changes, and what it does not take, before
it builds anything; a step of it that fails shows its command, its output's end and its log.

Usage: test_source_commit.py SOURCE_DIR (a clone: its HEAD is the commit the cases expect)"""

import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = None
# Prints what cmake/source_commit.cmake finds in the tree SOURCE_DIR names.
PROBE = """include(${MODULE})
vermicor_source_commit(${TREE})
message("${VERMICOR_COMMIT} ${VERMICOR_SOURCE_DATE_EPOCH}")
"""


def git(*args, cwd=None):
    return subprocess.run(["git", *args], cwd=cwd, check=True, capture_output=True,
                          text=True).stdout.strip()


class SourceCommit(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="vermicor-commit-")
        cls.head = git("-C", SOURCE, "rev-parse", "HEAD")
        cls.time = git("-C", SOURCE, "log", "-1", "--format=%ct")
        cls.probe = os.path.join(cls.work.name, "probe.cmake")
        with open(cls.probe, "w") as f:
            f.write(PROBE)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def found(self, tree, epoch=None):
        env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        if epoch:
            env["SOURCE_DATE_EPOCH"] = epoch
        result = subprocess.run(
            ["cmake", f"-DMODULE={os.path.join(SOURCE, 'cmake', 'source_commit.cmake')}",
             f"-DTREE={tree}", "-P", self.probe], env=env, check=True, capture_output=True,
            text=True)
        return result.stderr.strip()

    def test_a_clone_gives_its_commit_and_marks_changes_to_tracked_files(self):
        clone = os.path.join(self.work.name, "clone")
        git("clone", "--quiet", "--shared", SOURCE, clone)
        git("-C", clone, "checkout", "--quiet", "--detach", self.head)
        clean = f"{self.head} {self.time}"
        with open(os.path.join(clone, "untracked.txt"), "w") as f:
            f.write("not part of the commit\n")
        self.assertEqual(self.found(clone), clean, "an untracked file")
        with open(os.path.join(clone, "CMakeLists.txt"), "a") as f:
            f.write("\n")
        self.assertEqual(self.found(clone), f"{self.head}-dirty {self.time}")
        self.assertEqual(self.found(clone, epoch="1234567890"), f"{self.head}-dirty 1234567890")

    def test_a_source_archive_gives_the_commit_it_was_made_from(self):
        tree = os.path.join(self.work.name, "archive")
        os.mkdir(tree)
        archive = subprocess.run(["git", "-C", SOURCE, "archive", self.head, "cmake"],
                                 check=True, capture_output=True).stdout
        subprocess.run(["tar", "-x", "-C", tree], input=archive, check=True)
        self.assertEqual(self.found(tree), f"{self.head} {self.time}")

    def test_a_release_is_refused_before_it_builds_anything(self):
        clone = os.path.join(self.work.name, "release")
        git("clone", "--quiet", "--shared", SOURCE, clone)
        with open(os.path.join(clone, "CMakeLists.txt"), "a") as f:
            f.write("\n")
        script = os.path.join(clone, "scripts", "release.sh")
        for args, status, line in (
                ([], 1, "vermicor: release: the tree has uncommitted changes (git status); "
                        "commit or stash them first\n"),
                (["--jobs", "x"], 2, "vermicor: release: --jobs: needs a number\n"),
                (["--x"], 2, "vermicor: release: --x: unknown option; try --help\n")):
            with self.subTest(args=args):
                result = subprocess.run([script, *args], capture_output=True, text=True,
                                        timeout=30)
                self.assertEqual((result.returncode, result.stderr), (status, line))
        self.assertFalse(os.path.exists(os.path.join(clone, "build")), "nothing built")

    def test_a_failing_step_of_a_release_shows_its_command_its_end_and_its_log(self):
        # In a folder with a space and non-ASCII letters, as a user's may be.
        clone = os.path.join(self.work.name, "Mes projets", "démo vermicor")
        git("clone", "--quiet", "--shared", SOURCE, clone)
        git("-C", clone, "checkout", "--quiet", "--detach", self.head)
        with open(os.path.join(clone, "CMakeLists.txt"), "a") as f:
            f.write('message(FATAL_ERROR "a step that fails")\n')
        git("-C", clone, "-c", "user.name=test", "-c", "user.email=test@example.org",
            "commit", "--quiet", "-am", "a release that cannot be built")
        result = subprocess.run([os.path.join(clone, "scripts", "release.sh")],
                                capture_output=True, text=True, timeout=120)
        log = os.path.join(clone, "build", "release-work", "dist-logs",
                           "release-configure.log")
        self.assertEqual(result.returncode, 1)
        lines = result.stderr.splitlines()
        self.assertEqual(lines[:2], [
            "vermicor: release: the release configuration failed, in "
            f"{os.path.join(clone, 'build', 'release-work', 'vermicor')}:",
            "  $ cmake --preset release"])
        self.assertIn("  a step that fails", lines)
        self.assertEqual(lines[-1], "vermicor: release: the release configuration failed "
                         f"(the whole output: {log})")
        with open(log) as f:
            self.assertIn("a step that fails", f.read())
        self.assertFalse(os.path.exists(os.path.join(clone, "dist")))

    def test_a_tree_with_neither_is_unknown_and_dated_1980(self):
        tree = os.path.join(self.work.name, "bare")
        os.makedirs(os.path.join(tree, "cmake"))
        self.assertEqual(self.found(tree), "unknown 315532800")


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    if not os.path.exists(os.path.join(SOURCE, ".git")):
        print("skipped: the sources are not a git clone")
        sys.exit(77)
    unittest.main(verbosity=2)
