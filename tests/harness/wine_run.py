"""A fresh Wine prefix and X display for one test, as a context manager.

with-wine.sh makes the prefix and display, and holds them while its command
runs; the command here is a small Python program that prints the run's
environment and then waits for its standard input to close. Closing it ends
the run: with-wine.sh then stops every process of the prefix and the X
server and deletes the run's folder.
"""

import contextlib
import json
import os
import pathlib
import shlex
import subprocess
import sys

# Prints the run's environment as one line of JSON, then holds the run until
# its standard input closes.
_HOLD = "import json, os, sys; print(json.dumps(dict(os.environ)), flush=True); sys.stdin.read()"


class StartFailed(Exception):
    pass


class WineRun:
    """The prefix and display of one run, and how to run programs in it as
    the Wine account."""

    def __init__(self, env):
        self.env = env
        self.prefix = pathlib.Path(env["WINEPREFIX"])
        self.display = env["DISPLAY"]
        self.account = env["QV_WINE_ACCOUNT"]
        self.appdata = pathlib.Path(env["QV_APPDATA"])
        self.folder = pathlib.Path(env["QV_RUN_DIR"])
        self.drive_c = self.prefix / "drive_c"
        # Empty, or runuser and its arguments when Wine runs as another account.
        self._as_account = shlex.split(env["QV_WINE_RUN"])
        self._wine = env["QV_WINE"]

    @property
    def other_account(self):
        return bool(self._as_account)

    def command(self, argv):
        """argv run by Wine as the Wine account."""
        return [*self._as_account, self._wine, *map(str, argv)]

    def start(self, argv, output):
        """Starts argv under Wine; its stdout and stderr go to the file
        output. A file, not a pipe: Wine's background processes would keep a
        pipe open long after the program ends."""
        with open(output, "ab") as out:
            return subprocess.Popen(self.command(argv), env=self.env, stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=subprocess.STDOUT)

    def run(self, argv, output, timeout):
        """Runs argv under Wine to its end; gives its exit code."""
        process = self.start(argv, output)
        try:
            return process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            raise

    def give(self, *paths):
        """Files the test made that Wine must own, when it runs as another
        account."""
        if self.other_account:
            subprocess.run(["chown", "-R", self.account + ":", *map(str, paths)], check=True)

    def windows_path(self, path):
        """A path under drive_c as Windows names it."""
        relative = pathlib.Path(path).relative_to(self.drive_c)
        return "C:\\" + "\\".join(relative.parts)


@contextlib.contextmanager
def wine_run(harness, log, settings=None):
    """Runs a prefix and display with the harness's settings (QV_WINE_ARCH,
    QV_WINE_USER, QV_DPI, ...) and gives its WineRun; what the harness says
    goes to the file log."""
    env = dict(os.environ)
    # A test's limit is pytest's; the harness must not stop the hold.
    env.pop("QV_RUN_LIMIT", None)
    env.update(settings or {})
    with open(log, "ab") as err:
        holder = subprocess.Popen([harness, sys.executable, "-c", _HOLD], env=env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=err)
    try:
        line = holder.stdout.readline()
        if not line:
            holder.wait()
            said = pathlib.Path(log).read_text(errors="replace")
            raise StartFailed("the harness made no prefix (exit %s):\n%s" % (holder.returncode, said))
        yield WineRun(json.loads(line))
    finally:
        holder.stdin.close()
        holder.stdout.close()
        holder.wait(120)
