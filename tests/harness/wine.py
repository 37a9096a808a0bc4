#!/usr/bin/python3
"""A fresh Wine prefix and X display for one test.

In Python:  with wine.run("win64", dpi=None, wine=None) as run: ...  gives a
Run, in the Wine named (wines.py: "debian12", the machine's own, or
"debian13"; by default the one QV_WINE_SYSTEM names, else the machine's).
As a program:
  wine.py [--kind win64|win32] [--wine debian12|debian13] [--dpi N] [--limit SECONDS] -- COMMAND ARGS...
runs COMMAND, as the caller, with the run's environment (Run.env), and exits
with COMMAND's exit code: 128+N when signal N ended it, 124 when it ran past
--limit (what still ran is printed first), 125 when the harness failed. A
SIGTERM or SIGINT to it ends COMMAND and the run, and it exits with 128+N.

A run has:
- an Xvfb display of its own (xserver.py);
- a prefix that is the template of its kind (template.py) with a writable
  layer of the run's own laid over it (overlayfs), so that it starts in a
  moment and writes nothing the next run sees;
- Wine started one step at a time: its server, then a program that makes a
  window and keeps Wine's desktop for the whole run (desktop-keeper.c); the
  run is ready when it says so. A program that starts while Wine sets up a
  desktop, or while a second program starts the server, can find no display
  driver, and Wine closes a desktop that no program is on.
When the run ends, every process of its prefix is killed, Xvfb stops, and the
run's folder goes. It happens inside isolated.py's namespaces (programs using
this module call isolated.require() first), where the kernel ends whatever
outlives its test.
"""

import argparse
import contextlib
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import time

import account as accounts
import isolated
import registry
import template as templates
import wines
import xserver

HERE = pathlib.Path(__file__).resolve().parent
READY_WITHIN = 60
# Killed processes are gone within this on a busy machine, or never.
ENDED_WITHIN = 30
SCREEN = "1024x768x24"


class StartFailed(Exception):
    pass


class Unreadable(StartFailed):
    """A program handed to the run that the Wine account cannot read."""


def stderr_file(output):
    """Where a program started with its stdout to output writes its stderr."""
    return pathlib.Path(str(output) + ".stderr")


class Run:
    """One run's prefix and display, and how to run programs in it as the
    Wine account."""

    def __init__(self, kind, folder, prefix, display, account, system=wines.OWN):
        self.kind = kind
        self.system = system
        self.folder = folder
        self.prefix = prefix
        self.display = display
        self.account = account
        self.drive_c = prefix / "drive_c"
        self.appdata = self.drive_c / "users" / account / "AppData" / "Roaming"
        self.wine = templates.LOADERS[kind]
        self._as_account = accounts.as_account(account, folder)
        self._readable = set()
        self.explorers_at_ready = []
        self._keeper = None
        self.env = system.environment(dict(os.environ, WINEPREFIX=str(prefix), DISPLAY=display, HOME=str(folder / "home"),
                        USER=account, LOGNAME=account, WINEARCH=kind,
                        # Wine's own errors, on each program's stderr: a
                        # failure has Wine's explanation beside it.
                        WINEDEBUG=os.environ.get("QV_WINEDEBUG", "-all,err+all"),
                        WINEDLLOVERRIDES="mscoree,mshtml=",
                        # Debian's Wine keeps its server's socket under TMPDIR.
                        TMPDIR=str(folder / "tmp"),
                        # For shell commands run in the run (scripts/run.sh):
                        QV_WINE=self.wine, QV_WINESERVER=templates.WINE_SERVER,
                        QV_WINE_RUN=" ".join(system.command(self._as_account)), QV_WINE_ACCOUNT=account,
                        QV_APPDATA=str(self.appdata), QV_RUN_DIR=str(folder),
                        QV_HARNESS=str(HERE), **{wines.CHOSEN: system.name}))
        self.env.pop("XAUTHORITY", None)

    @property
    def other_account(self):
        return bool(self._as_account)

    def command(self, argv):
        """argv run by Wine as the Wine account."""
        return self.system.command([*self._as_account, self.wine, *map(str, argv)])

    def check_readable(self, path):
        """Raises Unreadable, saying why, when the Wine account cannot read
        the file at path: a program it cannot read would fail in Wine's own
        words, or not at all, only later."""
        if path in self._readable:
            return
        message = accounts.unreadable_message(self.account, path)
        if message:
            raise Unreadable(message)
        self._readable.add(path)

    def start(self, argv, output, errors=None):
        """Starts argv under Wine; its stdout goes to the file output, its
        stderr to the file errors (by default output's stderr_file). Files,
        not pipes: Wine's background processes would keep a pipe open long
        after the program ends. A program named by its path must be one the
        Wine account can read."""
        if os.path.isabs(str(argv[0])):
            self.check_readable(str(argv[0]))
            self.system.enter(pathlib.Path(argv[0]).parent)
        with open(output, "ab") as out, open(errors or stderr_file(output), "ab") as err:
            return subprocess.Popen(self.command(argv), env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=err)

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
        """Files the test made that Wine must own."""
        accounts.give(self.account, *paths)

    def windows_path(self, path):
        """A path under drive_c as Windows names it."""
        relative = pathlib.Path(path).relative_to(self.drive_c)
        return "C:\\" + "\\".join(relative.parts)

    def processes(self):
        """The pids of every process started with this prefix."""
        return prefix_processes(self.prefix)

    def end_processes(self):
        """Kills every process of the prefix (server, services, programs).
        One can start another between a look and the kill (a launcher its
        program), so this looks again until none is left."""
        deadline = time.monotonic() + ENDED_WITHIN
        while True:
            pids = self.processes()
            if not pids:
                if self._keeper:
                    self._keeper.wait()  # the harness's own child: reaped here
                return
            if time.monotonic() >= deadline:
                raise RuntimeError("processes of %s do not end within %d s: %s" % (self.prefix, ENDED_WITHIN, pids))
            for pid in pids:
                with contextlib.suppress(ProcessLookupError):
                    os.kill(pid, signal.SIGKILL)
            time.sleep(0.02)

    def explorers(self):
        """The pids of the prefix's explorer.exe, which draws its desktop."""
        found = []
        for pid in self.processes():
            with contextlib.suppress(OSError):
                words = pathlib.Path("/proc/%d/cmdline" % pid).read_bytes().lower().split(b"\0")
                if any(word.endswith(b"\\explorer.exe") for word in words[:2]):
                    found.append(pid)
        return sorted(found)

    def _start_wine(self, keeper, log):
        with open(log, "ab") as out:
            if subprocess.run(self.system.command(self._as_account + [templates.WINE_SERVER, "-p"]), env=self.env,
                              stdin=subprocess.DEVNULL, stdout=out, stderr=out).returncode:
                raise StartFailed("wineserver does not start")
        # The keeper holds Wine's desktop until the run's processes are
        # killed: it reads a pipe that stays open till then. It says "ready"
        # once on the desktop; one that cannot make a window ends, and is
        # started again while Wine sets the desktop up.
        said = self.folder / "desktop-keeper.out"
        deadline = time.monotonic() + READY_WITHIN
        tries = 0
        while True:
            tries += 1
            with open(said, "wb") as stdout, open(log, "ab") as errors:
                self._keeper = subprocess.Popen(self.command([keeper]), env=self.env, stdin=subprocess.PIPE,
                                                stdout=stdout, stderr=errors)
            while self._keeper.poll() is None and time.monotonic() < deadline:
                if said.read_bytes().startswith(b"ready"):
                    self.explorers_at_ready = self.explorers()
                    with open(log, "a") as out:
                        print("wine.py: ready after %d start(s) of the keeper; explorer.exe: %s" %
                              (tries, self.explorers_at_ready), file=out)
                    return
                time.sleep(0.05)
            if time.monotonic() >= deadline:
                raise StartFailed("Wine makes no window in %s within %d s (%d tries)" %
                                  (self.prefix, READY_WITHIN, tries))
            time.sleep(0.1)


@contextlib.contextmanager
def run(kind="win64", dpi=None, screen=SCREEN, log=None, wine=None):
    """A fresh run of the kind in the Wine named (wines.named), with the
    screen at dpi dots per inch when given; what the harness and Xvfb say
    goes to the file log (by default in the run's folder, gone with it)."""
    if not isolated.inside():
        raise RuntimeError("a Wine run needs isolated.py's namespaces")
    system = wines.named(wine)
    account = accounts.wine_account()
    folder_of_template, held = templates.template(kind, account, wine=system)
    with contextlib.ExitStack() as stack:
        stack.enter_context(held)
        folder = pathlib.Path(tempfile.mkdtemp(dir=isolated.RUNS))
        stack.callback(_delete, folder)
        log = pathlib.Path(log or folder / "harness.log")
        upper, work, prefix = folder / "upper", folder / "work", folder / "prefix"
        for made in (upper, work, prefix, folder / "home", folder / "tmp"):
            made.mkdir()
        accounts.give(account, folder)
        folder.chmod(0o755)
        subprocess.run(["mount", "-t", "overlay", "overlay", "-o", "lowerdir=%s,upperdir=%s,workdir=%s" %
                        (folder_of_template / "prefix", upper, work), str(prefix)], check=True)
        stack.callback(subprocess.run, ["umount", "-l", str(prefix)], check=True)
        system.enter(folder_of_template, folder)
        stack.callback(system.leave, folder)
        if dpi:
            registry.set_dpi(prefix, dpi)
        display = stack.enter_context(xserver.Xvfb(screen, log))
        wine = Run(kind, folder, prefix, display, account, system)
        stack.callback(wine.end_processes)
        try:
            wine._start_wine(folder_of_template / "desktop-keeper.exe", log)
        except StartFailed as failure:
            said = log.read_text(errors="replace").splitlines()[-20:]
            raise StartFailed("%s; the harness's log ends:\n%s" % (failure, "\n".join(said))) from None
        yield wine


def _delete(folder):
    # Mounts a test made inside the run's folder go first: removing the tree
    # must not reach through them.
    with open("/proc/self/mounts") as mounts:
        below = [line.split()[1] for line in mounts if line.split()[1].startswith(str(folder) + "/")]
    for mount in sorted(below, reverse=True):
        subprocess.run(["umount", "-l", mount], check=True)
    subprocess.run(["rm", "-rf", "--one-file-system", str(folder)], check=True)


def prefix_processes(prefix):
    """The pids of every process started with the prefix (zombies too)."""
    want = b"WINEPREFIX=%s" % bytes(prefix)
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and want in (entry / "environ").read_bytes().split(b"\0"):
                found.append(int(entry.name))
        except OSError:
            pass  # gone
    return found


def processes_text():
    """Every process of this namespace: pid, parent, seconds running, command."""
    return subprocess.run(["ps", "-eo", "pid=,ppid=,etimes=,args="], capture_output=True, text=True).stdout


def main(argv):
    parser = argparse.ArgumentParser(prog="wine.py", description="Runs COMMAND in a fresh Wine prefix and display.")
    parser.add_argument("--kind", choices=sorted(templates.LOADERS), default=os.environ.get("QV_WINE_ARCH", "win64"))
    parser.add_argument("--wine", choices=sorted(wines.WINES), default=None)
    parser.add_argument("--dpi", type=int)
    parser.add_argument("--limit", type=float, help="seconds COMMAND may run")
    parser.add_argument("command", nargs="+")
    options = parser.parse_args(argv)
    isolated.require()
    # A signal to the harness ends COMMAND and still cleans up, and the
    # harness exits with 128+N; SIGINT would otherwise end it by the signal.
    for number in (signal.SIGTERM, signal.SIGINT):
        signal.signal(number, lambda number, frame: sys.exit(128 + number))
    try:
        with run(options.kind, options.dpi, wine=options.wine) as wine:
            command = subprocess.Popen(options.command, env=wine.env, start_new_session=True)
            try:
                code = command.wait(options.limit)
            except subprocess.TimeoutExpired:
                print("wine.py: the command still runs after %g s and is stopped; running (pid, parent, "
                      "seconds, command):\n%s" % (options.limit, processes_text()), file=sys.stderr)
                os.killpg(command.pid, signal.SIGKILL)
                command.wait()
                return 124
            finally:
                if command.returncode is None:
                    os.killpg(command.pid, signal.SIGKILL)
                    command.wait()
            return code if code >= 0 else 128 - code
    except (StartFailed, wines.NoRoot, OSError, RuntimeError, subprocess.CalledProcessError) as failure:
        print("wine.py: %s" % failure, file=sys.stderr)
        return 125


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
