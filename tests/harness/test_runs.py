"""Runs of Wine in the kind of prefix --kind names: each has a prefix, a
registry and a display of its own, where its windows show, and leaves
nothing behind, nor any change in its template; an X server that never
starts fails the start, saying so; the kernel ends what a command leaves
running; the command line's exit codes, its limit's report and its signals,
after which nothing of the run is left; the screen density; the emulator's
output and exit code."""

import contextlib
import os
import pathlib
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import pytest
from Xlib import X, error as xlib_error, display as xlib_display

import account as accounts
import isolated
import template as templates
import wines
import wine
import xserver
from waits import wait_until

HERE = pathlib.Path(__file__).resolve().parent
PROGRAM = r"""
#include <windows.h>
#include <stdio.h>
int main(int argc, char **argv)
{
    if (argc > 1) Sleep(60000);
    printf("out\nsecond\n");
    fprintf(stderr, "err\n");
    return 5;
}
"""


@pytest.fixture
def kind(pytestconfig):
    return pytestconfig.getoption("kind")


def compiled(kind, source, folder, name, *libraries):
    (folder / (name + ".c")).write_text(source)
    exe = folder / (name + ".exe")
    subprocess.run([templates.COMPILERS[kind], "-O2", "-o", str(exe), str(folder / (name + ".c")), *libraries],
                   check=True)
    exe.chmod(0o755)
    return exe


def snapshot(folder):
    """Every path below folder with its size, time, mode and owner."""
    seen = {}
    for top, folders, files in os.walk(folder):
        for name in folders + files:
            info = os.lstat(os.path.join(top, name))
            seen[os.path.relpath(os.path.join(top, name), folder)] = (
                info.st_size, info.st_mtime_ns, info.st_mode, info.st_uid)
    return seen


def ended(pid):
    """A process that is gone or a zombie, whose parent has yet to collect it."""
    try:
        state = pathlib.Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()[0]
    except OSError:
        return True
    return state in ("Z", "X")


def mounts_below(folder):
    with open("/proc/self/mounts") as mounts:
        return [line.split()[1] for line in mounts if line.split()[1].startswith(str(folder) + "/")]


def said(run, argv):
    """What a Windows command prints, run to its end in the run."""
    output = run.folder / "said.txt"
    output.unlink(missing_ok=True)
    wine.stderr_file(output).unlink(missing_ok=True)  # start() appends: an earlier call's would stay
    assert run.run(argv, output, 60) == 0, output.read_text(errors="replace") + wine.stderr_file(output).read_text(
        errors="replace")
    return output.read_text(errors="replace").replace("\r", "").strip()


def test_a_run(kind, tmp_path, monkeypatch):
    # Started from a folder closed to the Wine account, as a build folder in
    # a home of mode 0700 would be.
    closed = tmp_path / "closed"
    closed.mkdir(mode=0o700)
    monkeypatch.chdir(closed)
    cpu = {"win64": "AMD64", "win32": "x86"}[kind]
    with wine.run(kind) as run:
        assert said(run, ["cmd", "/c", "echo", "%PROCESSOR_ARCHITECTURE%"]) == cpu, "the kind of prefix asked for"
        assert said(run, ["cmd", "/c", "echo", "%USERNAME%"]) == accounts.wine_account()
        assert run.appdata.is_dir() and run.env["QV_APPDATA"] == str(run.appdata)
        assert run.env["HOME"] == str(run.folder / "home")
        desktop = run.drive_c / "users" / run.account / "Desktop"
        if run.system.root is None:
            home = (run.folder / "home").resolve()
            assert desktop.resolve() == home or home in desktop.resolve().parents, "Desktop is in the run's home"
            servers = (run.folder / "tmp").glob("*/server-*")
        else:
            # Wine 10 makes the user's folders in the prefix, not as links
            # to HOME (measured); each run has them in its own layer. Its
            # server folder is under the root's /tmp, the namespace's own.
            assert desktop.is_dir() and not desktop.is_symlink(), "Desktop is a folder of the run's prefix"
            servers = run.system.path("/tmp").glob("wine-*/server-*")
        fonts = run.drive_c / "windows" / "Fonts"
        assert all((fonts / name).is_file() for name in templates.FONTS)
        assert list(servers), "Wine's server folder is the run's own"
        with screen(run.display) as display:
            size = display.screen().width_in_pixels, display.screen().height_in_pixels
        assert size == (1024, 768)

        made = run.drive_c / "users" / "Public" / "made.txt"
        said(run, ["cmd", "/c", "echo made>" + run.windows_path(made)])
        assert pwd.getpwuid(made.stat().st_uid).pw_name == run.account, "files Wine makes are the account's"
        kept = run.drive_c / "users" / "Public" / "kept.txt"
        kept.write_text("keep\n")
        run.give(kept)
        kept.chmod(0o444)
        run.run(["cmd", "/c", "echo over>" + run.windows_path(kept)], run.folder / "over.txt", 60)
        assert kept.read_text() == "keep\n", "Wine's writes respect read-only files"

        # A program the account cannot read is refused before it starts,
        # saying why, rather than failing later in Wine's words.
        unreadable = closed / "app.exe"
        unreadable.write_bytes(b"MZ")
        with pytest.raises(wine.Unreadable) as refused:
            run.start([unreadable], run.folder / "never.txt")
        said_why = str(refused.value)
        assert said_why.startswith("the Wine account %s cannot read %s: the folder " % (run.account, unreadable))
        assert said_why.endswith("is closed to it (mode 0700, owner root)")
        assert not (run.folder / "never.txt").exists(), "nothing started"


def screen(display):
    return contextlib.closing(xlib_display.Display(display))


def test_runs_are_apart_and_leave_nothing(kind, tmp_path):
    template, held = templates.template(kind, accounts.wine_account(), wine=wines.named())
    held.close()
    assert not (template / "prefix" / "wineserver").exists(), "the template names no server folder"
    assert not [link for link in (template / "prefix").rglob("*")
                if link.is_symlink() and str(template) in os.readlink(link)], "no link into the template's folder"
    before = snapshot(template / "prefix")
    behind_a_mount = tmp_path / "outside"
    behind_a_mount.mkdir()
    (behind_a_mount / "file").write_text("stays\n")
    with wine.run(kind) as one, wine.run(kind) as other:
        assert one.display != other.display and one.prefix != other.prefix
        marker = one.drive_c / "users" / "Public" / "marker.txt"
        said(one, ["cmd", "/c", "echo written>" + one.windows_path(marker)])
        assert marker.read_text().strip() == "written"
        assert not (other.drive_c / "users" / "Public" / "marker.txt").exists(), "runs share no prefix"
        said(one, ["reg", "add", r"HKCU\Software\QvMarker", "/f"])
        # The same listing, which succeeds in both runs, names the key in
        # the run that wrote it, and not in the other.
        keys = [said(run, ["reg", "query", r"HKCU\Software"]).splitlines() for run in (one, other)]
        assert r"HKEY_CURRENT_USER\Software\QvMarker" in keys[0], "the key is seen where it was written: %s" % keys[0]
        assert r"HKEY_CURRENT_USER\Software\Wine" in keys[1], "the other run's keys are listed: %s" % keys[1]
        assert r"HKEY_CURRENT_USER\Software\QvMarker" not in keys[1], "runs share no registry"
        # A test may mount something in its run's folder.
        (one.folder / "mounted").mkdir()
        subprocess.run(["mount", "--bind", str(behind_a_mount), str(one.folder / "mounted")], check=True)
        pids = one.processes() + other.processes()
        assert pids, "the runs' Wine processes are seen"
        folders = (one.folder, other.folder)
        sockets = [pathlib.Path(isolated.X_SOCKETS) / ("X" + run.display[1:]) for run in (one, other)]
        assert all(socket.exists() for socket in sockets)
    assert all(ended(pid) for pid in pids), "every process of both runs ends with them"
    assert not any(socket.exists() for socket in sockets), "the runs' X servers end with them"
    assert not any(folder.exists() for folder in folders), "the runs' folders are deleted"
    assert mounts_below(isolated.RUNS) == [], "no mount of a run is left"
    assert (behind_a_mount / "file").read_text() == "stays\n", "nothing behind a mount is deleted"
    assert snapshot(template / "prefix") == before, "the template is as it was"


def test_namespaces_have_displays_of_their_own(kind):
    with wine.run(kind) as run:
        elsewhere = subprocess.run([sys.executable, "-B", str(HERE / "isolated.py"), sys.executable, "-B",
                                    str(HERE / "wine.py"), "--kind", kind, "--", "sh", "-c", "echo $DISPLAY"],
                                   capture_output=True, text=True, timeout=120)
        assert elsewhere.returncode == 0, elsewhere.stderr
        assert elsewhere.stdout.strip() == run.display, "another test may hold the same display number"
        # Each X server writes its keyboard map there under its display
        # number, while it starts.
        keyboard_map = pathlib.Path(isolated.KEYBOARD_MAPS) / ("server-%s.xkm" % run.display[1:])
        keyboard_map.write_text("this namespace's\n")
        seen = subprocess.run([sys.executable, "-B", str(HERE / "isolated.py"), "ls", isolated.KEYBOARD_MAPS],
                              capture_output=True, text=True, timeout=60)
        assert seen.returncode == 0 and keyboard_map.name not in seen.stdout.split(), \
            "another test's X server of the same number keeps its keyboard map apart"


WINDOW = r"""
#include <windows.h>
int main(int argc, char **argv)
{
    HWND window = CreateWindowExA(0, "STATIC", argv[1], WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, NULL,
                                  NULL, GetModuleHandleA(NULL), NULL);
    MSG message;
    if (!window)
        return 1;
    while (GetMessageA(&message, NULL, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}
"""


class Shown(list):
    """The titles of the windows shown on a display; true when the one
    wanted is among them."""

    def __init__(self, titles, wanted):
        super().__init__(titles)
        self.wanted = wanted

    def __bool__(self):
        return self.wanted in self

    def __repr__(self):
        return "%s (want %r)" % (list(self), self.wanted)


def shown(display, wanted):
    """The titles of the windows shown on the X display."""
    found = []
    with screen(display) as connection:
        name, utf8 = connection.intern_atom("_NET_WM_NAME"), connection.intern_atom("UTF8_STRING")
        below = [connection.screen().root]
        while below:
            window = below.pop()
            try:
                below.extend(window.query_tree().children)
                title = window.get_full_property(name, utf8)
                if title and window.get_attributes().map_state == X.IsViewable:
                    value = title.value
                    found.append(value.decode(errors="replace") if isinstance(value, bytes) else value)
            except xlib_error.BadWindow:
                pass  # gone since its parent was read
    return Shown(found, wanted)


def test_a_program_shows_its_window_on_its_runs_display(kind):
    with wine.run(kind) as one, wine.run(kind) as other:
        exe = compiled(kind, WINDOW, one.folder, "window")
        for run in (one, other):
            run.start([exe, "window of " + run.display], run.folder / "window.txt")
        # Each window seen on its own display is not on the other.
        for run, elsewhere in ((one, other), (other, one)):
            titles = wait_until("the window shows on " + run.display,
                                lambda: shown(run.display, "window of " + run.display), 60)
            assert "window of " + elsewhere.display not in titles, "a run's window shows on its own display only"


def marked_sleeps(marker):
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and (entry / "cmdline").read_bytes() == b"sleep\0" + marker + b"\0":
                found.append(int(entry.name))
        except OSError:
            pass
    return [pid for pid in found if not ended(pid)]


def test_the_kernel_ends_what_a_command_leaves():
    marker = b"%d.%d" % (600 + os.getpid() % 100, time.monotonic_ns() % 1000)
    left = subprocess.run([sys.executable, "-B", str(HERE / "isolated.py"), "sh", "-c",
                           "sleep %s & echo $!" % marker.decode()], capture_output=True, text=True, timeout=60)
    assert left.returncode == 0 and left.stdout.strip().isdigit(), left
    assert marked_sleeps(marker) == [], "what the command left ended with it"

    held = subprocess.Popen([sys.executable, "-B", str(HERE / "isolated.py"), "sleep", marker.decode()])
    wait_until("the command starts", lambda: marked_sleeps(marker), 30)
    held.send_signal(signal.SIGKILL)  # as ctest's timeout does
    held.wait()
    wait_until("the command ends when its runner is killed", lambda: not marked_sleeps(marker), 30)


@pytest.mark.parametrize("stand_in, said", [
    pytest.param("exec sleep 600", "Xvfb wrote no display number within 1 s; its log ends:\n", id="never-says"),
    pytest.param("exit 1", "Xvfb did not start (exit 1):\n", id="ends"),
])
def test_an_x_server_that_says_no_number_fails_the_start(tmp_path, monkeypatch, stand_in, said):
    """The start gives up on an Xvfb that never writes its display number, or
    ends first, saying so with the end of Xvfb's log."""
    folder = tmp_path / "bin"
    folder.mkdir()
    (folder / "Xvfb").write_text("#!/bin/sh\necho the stand-in starts >&2\n%s\n" % stand_in)
    (folder / "Xvfb").chmod(0o755)
    monkeypatch.setenv("PATH", "%s:%s" % (folder, os.environ["PATH"]))
    ended_with = []

    def start():
        try:
            with xserver.Xvfb(wine.SCREEN, tmp_path / "xvfb.log", start_within=1) as display:
                ended_with.append("started on " + display)
        except RuntimeError as failure:
            ended_with.append(str(failure))

    # In a thread of its own: a start that hangs fails the wait below.
    threading.Thread(target=start, daemon=True).start()
    assert wait_until("the start of Xvfb ends", lambda: ended_with, 30) == [said + "the stand-in starts\n"]


def test_another_account_runs_wine_as_itself(kind):
    """Started by an account other than root (scripts/run.sh run by a user),
    the namespaces make it root inside, and Wine runs as that account."""
    if wines.named().root is not None:
        pytest.skip("only the run command runs the harness as another account, and it runs the machine's own Wine")
    other = accounts.wine_account()
    shared = pathlib.Path(tempfile.mkdtemp(dir="/tmp", prefix="qv-harness-test."))
    try:
        shared.chmod(0o755)
        copy = shutil.copytree(HERE, shared / "harness", ignore=shutil.ignore_patterns("__pycache__"))
        out = shared / "out"
        out.mkdir()
        accounts.give(other, out)
        environment = {name: value for name, value in os.environ.items()
                       if name not in ("QV_ISOLATED", "QV_WINE_TEMPLATES")}
        command = '$QV_WINE_RUN "$QV_WINE" cmd /c "echo made>Z:%s"' % str(out / "made.txt").replace("/", "\\")
        done = subprocess.run(["/usr/sbin/runuser", "-u", other, "--", sys.executable, "-B", str(copy / "wine.py"),
                               "--kind", kind, "--", "sh", "-c", command], env=environment, cwd=shared,
                              capture_output=True, text=True, timeout=180)
        assert done.returncode == 0, done.stderr
        made = out / "made.txt"
        assert made.read_text().strip() == "made"
        assert pwd.getpwuid(made.stat().st_uid).pw_name == other, "what Wine writes is the caller's"
    finally:
        shutil.rmtree(shared)


@pytest.mark.parametrize("argv, environment, code, said", [
    pytest.param(["--", "sh", "-c", "exit 3"], {}, 3, "", id="exit-code"),
    pytest.param(["--", "sh", "-c", "kill -KILL $$"], {}, 137, "", id="signal"),
    pytest.param(["--", "sh", "-c", "[ \"$(cat)\" = through ]"], {}, 0, "", id="stdin"),
    pytest.param(["--", "true"], {"QV_WINE_TEMPLATES": "/proc/qv-no-such"}, 125, "wine.py: ", id="harness-fails"),
])
def test_command_line(kind, argv, environment, code, said):
    done = subprocess.run([sys.executable, "-B", str(HERE / "wine.py"), "--kind", kind, *argv], input="through",
                          env=dict(os.environ, **environment), capture_output=True, text=True, timeout=120)
    assert done.returncode == code, done.stderr
    assert said in done.stderr


def test_the_limit_stops_the_command_and_lists_what_ran(kind):
    done = subprocess.run([sys.executable, "-B", str(HERE / "wine.py"), "--kind", kind, "--limit", "1", "--",
                           "sleep", "29.75"], capture_output=True, text=True, timeout=120)
    assert done.returncode == 124, done.stderr
    assert "the command still runs after 1 s" in done.stderr
    # The command lines of the listing's processes (pid, parent, seconds,
    # command): wine.py's own holds the command's too, so each is read whole.
    listed = [fields[3] for fields in (line.split(None, 3) for line in done.stderr.splitlines())
              if len(fields) == 4 and fields[0].isdigit()]
    assert "sleep 29.75" in listed, "the command's own process is listed:\n" + done.stderr
    assert [args for args in listed if args.lower().split()[0].endswith("\\explorer.exe")], \
        "Wine's explorer.exe is listed:\n" + done.stderr


def of_prefix(prefix):
    """The live processes started with the prefix: Wine's and the command's."""
    return sorted(pid for pid in wine.prefix_processes(prefix) if not ended(pid))


@pytest.mark.parametrize("number, code", [
    pytest.param(signal.SIGTERM, 143, id="SIGTERM"),
    pytest.param(signal.SIGINT, 130, id="SIGINT"),
])
def test_a_signal_ends_the_run_and_leaves_nothing(kind, tmp_path, number, code):
    marker = b"%d.%d" % (700 + number, time.monotonic_ns() % 1000)
    where, errors = tmp_path / "run.txt", tmp_path / "wine.py.stderr"
    # Its stderr to a file: what the run left would hold a pipe open.
    with open(errors, "wb") as stderr:
        harness = subprocess.Popen([sys.executable, "-B", str(HERE / "wine.py"), "--kind", kind, "--", "sh", "-c",
                                    'echo "$QV_RUN_DIR $WINEPREFIX $DISPLAY" >"$1"; exec sleep %s' % marker.decode(),
                                    "sh", str(where)], stdin=subprocess.DEVNULL, stderr=stderr)
    try:
        command = wait_until("the command runs", lambda: marked_sleeps(marker), 60)
        folder, prefix, display = where.read_text().split()
        socket = pathlib.Path(isolated.X_SOCKETS) / ("X" + display[1:])
        running = of_prefix(pathlib.Path(prefix))
        assert set(command) < set(running) and socket.exists() and pathlib.Path(folder).is_dir(), \
            "the command, Wine's processes (%s), the X server and the run's folder are seen" % running
        harness.send_signal(number)
        harness.wait(60)
    finally:
        if harness.poll() is None:
            harness.kill()
    assert harness.returncode == code, errors.read_text(errors="replace")
    assert of_prefix(pathlib.Path(prefix)) == [], "no process of the run is left:\n" + wine.processes_text()
    assert not socket.exists(), "the run's X server ends"
    assert not pathlib.Path(folder).exists(), "the run's folder is deleted"


@pytest.mark.parametrize("dpi, seen", [(None, 96), (144, 144)])
def test_screen_density(kind, pytestconfig, tmp_path, dpi, seen):
    source = pathlib.Path(pytestconfig.getoption("dpi_probe")).read_text()
    with wine.run(kind, dpi=dpi) as run:
        probe = compiled(kind, source, run.folder, "dpi-probe", "-lgdi32")
        assert run.run([probe], run.folder / "dpi.txt", 60) == 0
        assert (run.folder / "dpi.txt").read_text().split() == ["dpi=%d" % seen]


@pytest.mark.parametrize("args, limit, code", [([], None, 5), (["wait"], "2", 124)])
def test_emulator(kind, tmp_path, args, limit, code):
    exe = compiled(kind, PROGRAM, tmp_path, "program")
    environment = dict(os.environ, QV_WINE_ARCH=kind)
    if limit:
        environment["QV_RUN_LIMIT"] = limit
    done = subprocess.run([sys.executable, "-B", str(HERE / "emulator.py"), str(exe), *args], env=environment,
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == code, done.stderr
    if limit:
        assert "still runs after 2 s" in done.stderr
    else:
        assert done.stdout == "out\nsecond\n", "stdout whole, without carriage returns"
        assert done.stderr == "err\n"
