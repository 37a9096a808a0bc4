"""The installer as the end-to-end tests see it from outside: the pack it
carries, the folders it installs into, and its process."""

import filecmp
import os
import pathlib
import re
import subprocess
import time

import pytest

from screen import MapWatch
from waits import wait_until

CAPTION = "Quorvel Brimlet Pack"
# The window's place on a 1024x768 screen (left, top, right, bottom), and
# where the close glyph is drawn in it.
FORM_RECT = (332, 204, 692, 564)
GLYPH = (180, 47)
# The logo, in window coordinates: a click there gives the window X's focus.
LOGO = (186, 260)
DAMAGED = "This installer is damaged. Please download it again."
# The log the tests ask for (e2e.log_file), and a line's start: the
# UTC time.
LOG = "C:\\deploy\\run.log"
STAMP = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ ")


class Pack:
    """A pack folder: its manifest's lines in order, and their files."""

    def __init__(self, folder):
        self.folder = pathlib.Path(folder)
        manifest = (self.folder / "CONTENTS.txt").read_bytes().decode("ascii")
        self.lines = [line for line in manifest.split("\r\n") if line]

    def item(self, line):
        return self.folder / line

    @property
    def skins(self):
        return [line for line in self.lines if not line.endswith(".mp3")]


class Folders:
    """The companion's folders under an application-data folder."""

    def __init__(self, appdata, pack):
        self.appdata = pathlib.Path(appdata)
        self.quorvel = self.appdata / "Quorvel"
        self.skins = self.quorvel / "skins"
        self.sounds = self.quorvel / "sounds"
        self.pages = (self.skins / "skinlist.html", self.sounds / "sounds.html")
        self.pack = pack
        self._targets = [self.target(line) for line in pack.lines]

    def target(self, line):
        return (self.sounds if line.endswith(".mp3") else self.skins) / line

    def make(self, wine):
        """Quorvel, skins and sounds as a user who ran the companion has
        them, each list page with text that marks it as the test's."""
        self.skins.mkdir(parents=True, exist_ok=True)
        self.sounds.mkdir(parents=True, exist_ok=True)
        self.pages[0].write_text("<html>skins listed by the test</html>\n")
        self.pages[1].write_text("<html>sounds listed by the test</html>\n")
        wine.give(self.quorvel)

    def installed_count(self):
        return sum(1 for target in self._targets if target.is_file())

    def run_done(self):
        """Every file there and both pages gone."""
        return self.installed_count() == len(self._targets) and not any(p.exists() for p in self.pages)

    def differing(self, lines):
        """The lines whose installed file is missing or differs from the
        pack's."""
        return [line for line in lines
                if not self.target(line).is_file()
                or not filecmp.cmp(self.pack.item(line), self.target(line), shallow=False)]

    def present(self, lines):
        return [line for line in lines if self.target(line).exists()]


def windows_name(path):
    """A path of this machine as Wine's programs name it (drive Z:); a
    Windows path (C:\\...) as it is."""
    if re.match(r"[A-Za-z]:\\", str(path)):
        return str(path)
    return "Z:" + str(path).replace("/", "\\")


def command_line(exe, *args):
    """The command line that starts exe with args, as a person types it."""
    return " ".join(['"%s"' % windows_name(exe), *args])


def listing(folder):
    """Every path under folder (itself too, as ".") with its modification
    time (ns) and size, for before/after comparisons; links are not
    followed."""
    rows = {}
    for top, dirs, files in os.walk(folder):
        for name in [".", *dirs, *files]:
            path = os.path.join(top, name)
            info = os.lstat(path)
            rows[os.path.normpath(os.path.relpath(path, folder))] = (info.st_mtime_ns, info.st_size)
    return rows


class Installer:
    """One start of an installer exe in the test's prefix."""

    def __init__(self, wine, exe, scratch):
        self.wine = wine
        self.exe = exe
        self.log = pathlib.Path(scratch) / "installer.log"
        self.process = None
        self.started = None
        self.exit_code = None
        self._through = None

    def start(self, *args):
        """Starts it; started is the time just before, so the process starts
        after it."""
        self.started = time.time()
        self.process = self.wine.start([self.exe, *args], self.log)
        return self

    def start_elevated(self, probe, *args):
        """Starts it with an administrator's elevated token, as a person
        does through the UAC prompt: through the probe's run elevated, which
        uses the verb runas where programs start with the limited token
        (Debian 13's Wine) and starts it plainly where they start elevated
        (Debian 12's). Its exit code is the installer's own."""
        self.started = time.time()
        self.process = probe.start("run", "elevated", 3600, command_line(self.exe, *args))
        self._through = self.process.output
        return self

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def wait_gone(self, what, timeout):
        """Waits for the program's end; gives its exit code."""
        try:
            self.exit_code = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            pytest.fail("%s: the installer still runs after %g s" % (what, timeout))
        if self._through:
            said = self._through.read_bytes().decode("utf-8", errors="replace").strip()
            if self.exit_code != 0 or not re.fullmatch(r"exit=\d+", said):
                pytest.fail("%s: the probe that started it elevated ended with %d, saying %r" %
                            (what, self.exit_code, said))
            self.exit_code = int(said[len("exit="):])
        return self.exit_code

    def stop(self):
        if self.alive():
            self.process.kill()
            self.process.wait()


def wait_form(probe, screen, timeout):
    """Waits until X shows the installer's window and Windows lists it."""
    wait_until("the installer's window shows", lambda: screen.shows("Form1"), timeout)
    probe("wait-window", "TForm1", timeout)


def wait_run_done(probe, folders, timeout):
    """Waits for every file and both pages gone, then for the finished view
    (the bar hidden), which the run shows after its last file and the
    pages."""
    wait_until("the run completes", folders.run_done, timeout)
    probe("wait-hidden", "TForm1", "msctls_progress32", timeout)


def form_origin(probe):
    for window in probe.windows():
        if window.cls == "TForm1":
            return window.rect[:2]
    pytest.fail("no TForm1 window is listed")


def click_glyph(screen, origin):
    screen.click(origin[0] + GLYPH[0], origin[1] + GLYPH[1])


def wait_foreground(probe, cls, what, timeout):
    """Waits until the system's foreground window is of class cls (the probe
    waits by itself)."""
    rc, text = probe.answer("wait-foreground", cls, timeout, timeout=timeout + 60)
    if rc != 0:
        pytest.fail("%s: not within %g s (probe: exit %d, %s)%s" % (what, timeout, rc, text.strip(),
                                                                   probe.last_errors()))


def assert_no_window_showed(watch, probe, besides=()):
    """No window was mapped while the watch has run, but windows named as in
    besides. The watch is shown to be watching by a window of the probe's
    own, which it must then see."""
    title = "Map watch control"
    control = probe.start("show-window", title, 60)
    try:
        wait_until("the watch sees the probe's own window", lambda: watch.named(title, 0.2), 60, interval=0)
        # Read once the control is seen: X reports maps in order, so a
        # window mapped late, just before the control, is in it too.
        seen = [(window, name) for window, name in watch.maps() if name != title and name not in besides]
    finally:
        probe("close", "QvProbeWindow")
        control.wait(60)
    assert seen == [], "windows were shown (X window, name): %s" % seen


def windows_beside_control(probe):
    """The probe's listing of every top-level window, hidden ones too, taken
    while a window of the probe's own shows, which it must list: a listing
    that is empty or broken fails here, not as a window that is absent."""
    title = "Listing control"
    control = probe.start("show-window", title, 60)
    try:
        probe("wait-window", "QvProbeWindow", 60)
        windows = probe.windows()
    finally:
        probe("close", "QvProbeWindow")
        control.wait(60)
    assert any((w.cls, w.text, w.visible) == ("QvProbeWindow", title, True) for w in windows), \
        "the listing names the probe's own window: %s" % (windows,)
    return windows


def run_watched(e2e, *args, elevated=False, installer=None):
    """Runs the run's installer (or the one given) with args to its end
    (elevated: with the administrator's elevated token), watching every
    window X maps meanwhile: none may show. Gives the exit code."""
    installer = installer or e2e.installer
    probe = e2e.probe
    with MapWatch(e2e.wine.display) as watch:
        if elevated:
            installer.start_elevated(probe, *args)
        else:
            installer.start(*args)
        code = installer.wait_gone("the program ends by itself", 120)
        assert_no_window_showed(watch, probe)
    return code


def log_lines(path):
    """The log's lines, each with its time stamp checked and taken off."""
    lines = path.read_bytes().decode("utf-8").split("\r\n")
    assert lines[-1] == "", "the log ends with a line break"
    unstamped = [line for line in lines[:-1] if not STAMP.match(line)]
    assert unstamped == [], "every line starts with the UTC time"
    return [line[21:] for line in lines[:-1]]


def assert_stopped_with_box(installer, probe, text, exit_code):
    """A program that stops on an error shows the standard error box (text,
    the error icon, OK) while its process waits; OK ends it with exit_code."""
    assert installer.alive(), "the process waits while the box shows"
    box = probe.read_box(CAPTION, 30)
    assert (box.get("text"), box.get("icon"), box.get("buttons"), box.get("closed")) == (text, "error", "OK", "1")
    assert installer.wait_gone("the process ends once the box is closed", 60) == exit_code


def assert_refused_as_damaged(e2e):
    """Runs the run's installer (already damaged): the standard error box
    asks for a new download, no other window shows, OK ends the process
    with exit code 4, and no Quorvel folder is made."""
    wine, screen, probe, installer, folders = e2e.wine, e2e.screen, e2e.probe, e2e.installer, e2e.folders
    with MapWatch(wine.display) as watch:
        installer.start()
        probe("box-painted", CAPTION, 60)
        screen.screenshot(e2e.artifacts / "box.png")
        # Every top-level window, hidden ones too: the box is listed, so the
        # listing sees the installer's windows; no TForm1 window is made.
        windows = probe.windows()
        assert [w for w in windows if (w.cls, w.text, w.visible) == ("#32770", CAPTION, True)] != [], \
            "the listing shows the box: %s" % (windows,)
        forms = [w for w in windows if w.cls == "TForm1"]
        assert forms == [], "no TForm1 window, hidden or shown"
        assert_stopped_with_box(installer, probe, DAMAGED, 4)
        # The box is X's window named with the caption; anything else is a
        # window of the installer's.
        assert_no_window_showed(watch, probe, besides={CAPTION})
    assert not folders.quorvel.exists(), "no Quorvel folder is made"


def assert_whole_pack_installed(e2e):
    """After a whole run: every file byte for byte as in the pack and nothing
    else, the .zip lines in skins and the .mp3 lines in sounds, both pages
    deleted, no message box, the installer still running."""
    pack, folders = e2e.pack, e2e.folders
    assert folders.differing(pack.lines) == [], "every file is byte-identical to the pack's"
    installed = sorted(path for path, _ in listing(folders.quorvel).items()
                       if (folders.quorvel / path).is_file())
    assert installed == sorted(str(folders.target(line).relative_to(folders.quorvel)) for line in pack.lines), \
        "exactly the pack's files are under Quorvel, the .zip lines in skins, the .mp3 lines in sounds"
    assert [page.name for page in folders.pages if page.exists()] == [], "both pages are deleted"
    e2e.probe.nothing_came("no message box came up", "wait-window", "#32770", 0.5)
    assert e2e.installer.alive(), "the installer keeps running until closed"
