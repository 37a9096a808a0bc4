"""scripts/run-in-wine.sh, the run command's steps inside a Wine run, where
a step cannot come to pass: it ends with exit code 1 and one line that says
which, and leaves no installer running. A wait whose end can no longer come
(the installer has ended, or shows its finished view with too few files)
says so at once rather than at its time limit. (Its whole way through, as a
newcomer runs it, is test_run_command.py's.)"""

import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile

import pytest
from Xlib import X, display as xdisplay

import account as accounts
import isolated
from driver import CAPTION
from waits import wait_until

TREE = pathlib.Path(__file__).resolve().parents[2]
RUN_IN_WINE = TREE / "scripts" / "run-in-wine.sh"
HARNESS = TREE / "tests" / "harness" / "wine.py"
# Each case's failure comes at once, or 10 s after the click on the close
# glyph: well within this on a busy machine too.
SCRIPT_LIMIT = 90


def installer_processes(wine, exe):
    """The pids of the prefix's processes of the program exe: Wine names a
    process by its program's path, Windows' or the Unix one."""
    name = os.path.basename(exe).lower().encode()
    found = []
    for pid in wine.processes():
        try:
            program = pathlib.Path("/proc/%d/cmdline" % pid).read_bytes().split(b"\0")[0].lower()
        except OSError:
            continue  # gone meanwhile
        if program.replace(b"\\", b"/").split(b"/")[-1] == name:
            found.append(pid)
    return found


class Given:
    """What a case's setting may use."""

    def __init__(self, **parts):
        self.__dict__.update(parts)


class Setting:
    """What a case hands the script (the program, changes to its
    environment), what the test does while the script runs, and what it
    checks once the script has ended."""

    def __init__(self, exe, env=(), meanwhile=None, after=None):
        self.exe = exe
        self.env = dict(env)
        self.meanwhile = meanwhile or (lambda script: None)
        self.after = after or (lambda: None)


def empty_appdata(t):
    """A folder the installer writes nothing in: the script, looking there,
    sees none of its files."""
    folder = t.tmp_path / "appdata"
    folder.mkdir()
    return {"QV_APPDATA": str(folder)}


def no_window(t):
    """The probe, given no command, says its usage and ends with 2 without
    making a window."""
    return Setting(t.required("probe"))


def files_elsewhere(t):
    """The installer installs every file, where the script does not look,
    and shows its finished view."""
    def installed():
        assert t.folders.differing(t.pack.lines) == [], "the run had installed every file when it was stopped"

    return Setting(t.installer_exe, empty_appdata(t), after=installed)


def stopped_on_an_error(t):
    """The run stops on its third file, a read-only one (root writes
    through file modes, so Wine runs as the ordinary account); with its
    error box dismissed, the window is closed once the script waits for the
    files (it has cut out the window while installing), and the installer
    ends with 1. The script, looking elsewhere, has seen none of them."""
    assert t.wine.other_account, "Wine runs as the ordinary account"
    blocker = t.folders.target(t.pack.lines[2])
    blocker.parent.mkdir(parents=True)
    blocker.write_text("a read-only copy of the user's")
    t.wine.give(t.folders.quorvel)
    blocker.chmod(0o444)
    cut_out = t.out / "window-installing.png"

    def close(script):
        box = t.probe.read_box(CAPTION, 60)
        assert box["text"].startswith('Cannot create file "%s"' % t.wine.windows_path(blocker)), box
        wait_until("the script waits for the files, or has ended",
                   lambda: cut_out.exists() or script.poll() is not None, 60)
        t.probe("close", "TForm1")

    return Setting(t.installer_exe, empty_appdata(t), meanwhile=close)


def click_withheld(t):
    """A pointer grab held by the test: the click on the close glyph comes
    to the test, never to the installer."""
    connection = xdisplay.Display(t.wine.display)
    t.request.addfinalizer(connection.close)
    grabbed = connection.screen().root.grab_pointer(False, X.ButtonPressMask | X.ButtonReleaseMask,
                                                    X.GrabModeAsync, X.GrabModeAsync, X.NONE, X.NONE,
                                                    X.CurrentTime)
    assert grabbed == X.GrabSuccess, "the test holds the pointer (grab status %d)" % grabbed

    def clicked():
        # The round trip brings every event sent before it.
        connection.sync()
        presses = []
        while connection.pending_events():
            event = connection.next_event()
            if event.type == X.ButtonPress:
                presses.append(event.detail)
        assert presses == [1], "the script's click came to the test's grab"

    return Setting(t.installer_exe, after=clicked)


def page_held(t):
    """The companion's list page skinlist.html held open without sharing:
    the run installs every file and keeps the page, and the installer ends
    with 5."""
    t.folders.make(t.wine)
    holder = t.probe.start("hold", t.wine.windows_path(t.folders.pages[0]), 120)
    wait_until("another program holds the list page",
               lambda: holder.output.exists() and b"held" in holder.output.read_bytes(), 30)

    def kept():
        assert t.folders.pages[0].exists(), "the held page is kept"

    return Setting(t.installer_exe, after=kept)


@pytest.mark.parametrize("setting, line", [
    pytest.param(no_window, "the installer ended with exit code 2 before its window showed", id="no-window"),
    pytest.param(files_elsewhere, "the window shows its finished view with 0 of 12 files installed",
                 id="too-few-files"),
    pytest.param(stopped_on_an_error, "the installer ended with exit code 1 with 0 of 12 files installed",
                 id="ended-before-its-files"),
    pytest.param(click_withheld, "the installer did not end within 10 s of a click on its close glyph",
                 id="not-ending"),
    pytest.param(page_held, "the installer ended with exit code 5", id="wrong-exit-code"),
])
def test_run_in_wine_fails_saying_why(request, e2e, required, tmp_path, setting, line):
    out = e2e.artifacts / "out"
    out.mkdir()
    case = setting(Given(request=request, wine=e2e.wine, probe=e2e.probe, pack=e2e.pack, folders=e2e.folders,
                         installer_exe=e2e.installer_exe, required=required, tmp_path=tmp_path, out=out))
    said = e2e.artifacts / "run-in-wine.out"
    errors = pathlib.Path(str(said) + ".stderr")

    def output():
        log = e2e.wine.folder / "installer.log"
        return "run-in-wine.sh's stdout:\n%s\nits stderr:\n%s\nthe installer's output:\n%s" % (
            said.read_text(errors="replace"), errors.read_text(errors="replace"),
            log.read_text(errors="replace") if log.exists() else "(none)")

    # The script starts the program by its path: a Wine in a root of its own
    # must see the stage there.
    e2e.wine.system.enter(pathlib.Path(case.exe).parent)
    with open(said, "wb") as stdout, open(errors, "wb") as stderr:
        # A session of its own, as wine.py starts it.
        script = subprocess.Popen(["bash", str(RUN_IN_WINE), case.exe],
                                  env=dict(e2e.wine.env, QV_OUT=str(out), **case.env), stdin=subprocess.DEVNULL,
                                  stdout=stdout, stderr=stderr, start_new_session=True)
    try:
        case.meanwhile(script)
        code = script.wait(SCRIPT_LIMIT)
    except subprocess.TimeoutExpired:
        pytest.fail("run-in-wine.sh still runs after %d s\n%s" % (SCRIPT_LIMIT, output()))
    finally:
        if script.poll() is None:
            os.killpg(script.pid, signal.SIGKILL)
            script.wait()

    assert (code, errors.read_text(errors="replace").splitlines()) == (1, ["run: " + line]), output()
    def none_left():
        assert installer_processes(e2e.wine, case.exe) == []
    wait_until("no process of the installer is left once the script has ended\n%s" % output(), none_left, 10)
    case.after()


def test_run_in_wine_names_an_exe_the_account_cannot_read(required, artifacts):
    installer_exe = required("installer")
    closed = pathlib.Path(tempfile.mkdtemp(dir=isolated.RUNS))  # mode 0700, root's
    exe = pathlib.Path(shutil.copy(installer_exe, closed))
    log = artifacts / "run.log"
    with open(log, "wb") as said:
        code = subprocess.run([sys.executable, "-B", str(HARNESS), "--", "bash", str(RUN_IN_WINE), str(exe)],
                              stdin=subprocess.DEVNULL, stdout=said, stderr=subprocess.STDOUT, timeout=120).returncode
    lines = log.read_text(errors="replace").splitlines()
    assert (code, lines) == (1, ["run: the Wine account %s cannot read %s: the folder %s is closed to it "
                                 "(mode 0700, owner root)" % (accounts.wine_account(), exe, closed)])
