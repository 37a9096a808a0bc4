"""The installer as deployment tools and services run it: on a desktop
nobody sees, holding its own file while it runs, replacing the copy under
the program files folder whole or not at all, run from that copy, removing
only its own copy, and keeping one version registered."""

import os
import re
import shutil
import subprocess

import pytest

import driver
import project_version
from all_accounts import REMOVED, account_line, pending_renames, probe_token
from driver import CAPTION, LOG, command_line, log_lines, run_watched, windows_name
from screen import MapWatch
from set_version import set_version

HIDDEN = "no visible desktop: no window and no box, as with /S"
# The exit code of /ALLUSERS on a desktop nobody sees, by the token the run
# has: an elevated one registers, and a limited one cannot ask for more.
ALL_ACCOUNTS_ON_HIDDEN_DESKTOP = {"elevated": 0, "limited": 6}
# The copy an earlier build left.
OLDER_COPY = b"an older build\n"
# A build one major version above this one.
NEWER_VERSION = "%d.0.0.0" % (project_version.numbers()[0] + 1)
NEWER = "A newer version (%s) is registered. Remove it first with /ALLUSERS /REMOVE." % NEWER_VERSION
SAME_VERSION = ("This build has the same version (%s) as the registered one but other contents: accounts that "
                "have it would not run it again. Give the build a higher version." % project_version.dotted())


def run_on_hidden_desktop(wine, probe, installer_exe, *args):
    """Runs the installer on a desktop of a window station that is not
    visible, as a service's is, watching X all the while: nothing may show.
    A program that waits there for a person never ends; the probe ends it
    after a minute and the test fails, saying so. Gives the exit code."""
    with MapWatch(wine.display) as watch:
        said = probe("run-hidden-station", 60, command_line(installer_exe, *args), timeout=180,
                     what="the installer ends by itself on a desktop nobody sees").strip()
        driver.assert_no_window_showed(watch, probe)
    assert re.fullmatch(r"exit=\d+", said), said
    return int(said[len("exit="):])


@pytest.mark.parametrize("sounds_folder", ["free", "taken-by-a-file"])
def test_deployment_hidden_desktop(e2e, sounds_folder):
    """Without /S, on a desktop nobody sees, a run does what /S does: the
    whole pack and exit 0, or, when the install stops on an error, exit 1
    with the error in the log; never a window, never a box nobody could
    close."""
    if sounds_folder == "taken-by-a-file":
        e2e.folders.quorvel.mkdir(parents=True)
        e2e.folders.sounds.write_text("a file, not a folder\n")
        e2e.wine.give(e2e.folders.quorvel)
    code = run_on_hidden_desktop(e2e.wine, e2e.probe, e2e.installer_exe, "/LOG=" + LOG)
    lines = log_lines(e2e.log_file)
    assert HIDDEN in lines
    if sounds_folder == "free":
        assert code == 0
        assert e2e.folders.differing(e2e.pack.lines) == []
        assert lines[-1] == "end: exit code 0 (installed)"
    else:
        assert code == 1
        first_sound = "C:\\users\\%s\\AppData\\Roaming\\Quorvel\\sounds\\%s" % (
            e2e.wine.account, e2e.pack.lines[len(e2e.pack.skins)])
        assert 'error: Cannot create file "%s". %s.' % (first_sound, e2e.probe.message(3)) in lines
        assert e2e.folders.differing(e2e.pack.skins) == []
        assert lines[-1] == "end: exit code 1 (not installed)"


def test_deployment_hidden_desktop_all_accounts(e2e):
    """/ALLUSERS without /S on a desktop nobody sees: with an elevated token
    (Debian 12's Wine starts programs so) it registers and installs this
    account's pack with no box; with a limited one (Debian 13's) nobody can
    be asked to elevate it, so it writes nothing and ends with 6."""
    token = probe_token(e2e.probe)
    assert token in ALL_ACCOUNTS_ON_HIDDEN_DESKTOP, "a run of this Wine has the elevated or the limited token"
    code = run_on_hidden_desktop(e2e.wine, e2e.probe, e2e.installer_exe, "/ALLUSERS", "/LOG=" + LOG)
    lines = log_lines(e2e.log_file)
    # The desktop is read first, before the run's own file and its token.
    assert lines[1] == HIDDEN
    assert account_line(e2e.wine, lines[2]) == token, "the log names the token the run has"
    assert [line for line in lines if line.startswith("elevating: ")] == [], "nothing is started elevated"
    assert code == ALL_ACCOUNTS_ON_HIDDEN_DESKTOP[token]
    if token == "elevated":
        assert e2e.machine.registration(64) == e2e.machine.expected_registration()
        assert e2e.folders.differing(e2e.pack.lines) == []
    else:
        e2e.machine.assert_nothing_left()
        assert not e2e.folders.quorvel.exists(), "nothing is installed for the account"


def move_answer(probe, source, target):
    said = probe("move", windows_name(source), windows_name(target)).strip()
    assert said == "moved" or re.fullmatch(r"refused=\d+", said), said
    return said


@pytest.mark.parametrize("run", [
    # The window's run while it copies the long pack's files.
    pytest.param("window", marks=pytest.mark.long_pack),
    # /ALLUSERS, elevated, at its box once the copy and the account's pack
    # are written.
    pytest.param("box"),
])
def test_deployment_holds_its_file(e2e, run):
    """While a run goes, no other program can move (nor so delete or write)
    the installer's file: the move is refused with a sharing violation
    (32). Once the run has ended, the same move goes through, so the
    refusal came from the run. The installer runs from a copy of the
    test's own, which the move may take."""
    folder = e2e.wine.folder / "held"
    folder.mkdir()
    held = folder / "QuorvelBrimletPack.exe"
    shutil.copy(e2e.installer_exe, held)
    e2e.wine.give(folder, held)
    moved = folder / "moved.exe"
    e2e.installer.exe = held
    if run == "window":
        e2e.installer.start()
        driver.wait_form(e2e.probe, e2e.screen, 60)
        assert move_answer(e2e.probe, held, moved) == "refused=32", "the run holds its file"
        # Still copying after the refusal, so the run went on all through it.
        assert e2e.folders.installed_count() < len(e2e.pack.lines), "the run still copies its pack"
        driver.wait_run_done(e2e.probe, e2e.folders, 120)
        e2e.probe("close", "TForm1")
    else:
        e2e.installer.start_elevated(e2e.probe, "/ALLUSERS")
        e2e.probe("box-painted", CAPTION, 60)
        assert move_answer(e2e.probe, held, moved) == "refused=32", "the run holds its file"
        e2e.probe.read_box(CAPTION, 60)
    assert e2e.installer.wait_gone("the program ends once closed", 60) == 0
    assert move_answer(e2e.probe, held, moved) == "moved", "the file moves once the run has ended"
    assert moved.read_bytes() == open(e2e.installer_exe, "rb").read()


def test_deployment_failed_update_keeps_the_old_copy(e2e):
    """/ALLUSERS over an older build's registration, where the new copy
    cannot be written whole (its folder is a file system of 64 KiB, the
    installer ten times as large): the run ends with 1, and the older copy,
    byte for byte, and its registration stay as they were, with nothing
    else left in the folder."""
    e2e.machine.folder.mkdir(parents=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(e2e.machine.folder)], check=True)
    # Debian 13's Wine sees the prefix through a bind made when the run
    # started, which a mount made since does not reach.
    e2e.wine.system.enter(e2e.machine.folder)
    e2e.machine.plant(OLDER_COPY, "0,9,0,0")
    before = e2e.machine.registration(64)
    room = os.statvfs(e2e.machine.folder)
    assert room.f_bavail * room.f_frsize < os.path.getsize(e2e.installer_exe), "the new copy cannot fit"
    assert run_watched(e2e, "/ALLUSERS", "/S", "/LOG=" + LOG, elevated=True) == 1
    lines = log_lines(e2e.log_file)
    assert [line for line in lines if line.startswith("error: ")] != [], "the log says why"
    assert lines[-1] == "end: exit code 1 (not installed)"
    assert sorted(os.listdir(e2e.machine.folder)) == [e2e.machine.copy.name], \
        "the older copy and nothing else is there"
    assert e2e.machine.copy.read_bytes() == OLDER_COPY, "the older copy stays, byte for byte"
    assert e2e.machine.registration(64) == before, "the registration stays as it was"


@pytest.mark.parametrize("args", [
    pytest.param(["/ALLUSERS", "/S"], id="again"),
    pytest.param(["/ALLUSERS", "/REMOVE", "/S"], id="remove"),
    pytest.param(["/ALLUSERS", "/REMOVE"], id="remove-box"),
])
def test_deployment_from_the_copy(e2e, args):
    """The copy under the program files folder, run with /ALLUSERS, is the
    program itself: it registers again without copying itself over itself.
    Run with /ALLUSERS /REMOVE, it deletes the registration and, since a
    running program's file cannot go, moves itself aside in its folder and
    has the system delete it at the next restart; without /S its box says
    so after the removal's own words."""
    assert run_watched(e2e, "/ALLUSERS", "/S", elevated=True) == 0
    registered = e2e.machine.registration(64)
    assert registered == e2e.machine.expected_registration()
    built = open(e2e.installer_exe, "rb").read()
    copy = e2e.wine.windows_path(e2e.machine.copy)
    # Started as the system starts it at a logon: by its C: path.
    e2e.installer.exe = copy
    if "/S" in args:
        assert run_watched(e2e, *args, "/LOG=" + LOG, elevated=True) == 0
    else:
        e2e.installer.start_elevated(e2e.probe, *args, "/LOG=" + LOG)
        box = e2e.probe.read_box(CAPTION, 60)
        assert e2e.installer.wait_gone("the program ends once the box is closed", 60) == 0
    lines = log_lines(e2e.log_file)
    assert lines[-1].startswith("end: exit code 0 ")
    if "/REMOVE" not in args:
        assert "copy in place: %s is this program" % copy in lines
        assert [line for line in lines if line.startswith("registered: ")] != [], "it registers again"
        assert e2e.machine.registration(64) == registered
        assert e2e.machine.copy.read_bytes() == built, "the copy stays, byte for byte"
        return
    asides = [line[len("copy to be deleted at the next restart: "):] for line in lines
              if line.startswith("copy to be deleted at the next restart: ")]
    assert len(asides) == 1, "the log names the copy moved aside"
    aside = asides[0]
    assert re.fullmatch(re.escape(copy) + r"\.\d+\.old", aside), "beside the copy, named by the process id"
    assert e2e.machine.registration(64) is None, "no registration in the system's view"
    assert e2e.machine.registration(32) is None, "no registration in the 32-bit view"
    aside_file = e2e.machine.folder / aside.rsplit("\\", 1)[1]
    assert sorted(os.listdir(e2e.machine.folder)) == [aside_file.name], "only the copy moved aside is left"
    assert aside_file.read_bytes() == built
    assert ("\\??\\" + aside, "") in pending_renames(e2e.wine, e2e.artifacts), \
        "the copy moved aside is deleted at the next restart"
    if "/S" not in args:
        assert (box.get("icon"), box.get("buttons")) == ("information", "OK")
        # The probe reads each line break as a blank: a blank line between
        # is two breaks, of one character or two.
        said = re.fullmatch(re.escape(REMOVED) + r"( {2}| {4})" +
                            re.escape('The running copy is deleted at the next restart: "%s"' % aside),
                            box.get("text", ""))
        assert said, "the box says the removal, a blank line, and the copy deleted later: %r" % box.get("text")


def test_deployment_removal_leaves_other_files(e2e):
    """A registration whose command names a file that is not in this
    program's place (the companion's folder under a program files folder)
    is removed, and the file named stays: the removal deletes its own copy
    only."""
    elsewhere = e2e.wine.drive_c / "Tools" / e2e.machine.copy.name
    elsewhere.parent.mkdir()
    elsewhere.write_bytes(b"somebody else's program\n")
    e2e.wine.give(elsewhere.parent, elsewhere)
    named = e2e.wine.windows_path(elsewhere)
    e2e.machine.set_value("Version", project_version.active_setup())
    e2e.machine.set_value("StubPath", '"%s" /S' % named)
    assert run_watched(e2e, "/ALLUSERS", "/REMOVE", "/S", "/LOG=" + LOG, elevated=True) == 0
    assert "copy left alone, not in this program's place: \"%s\" /S" % named in log_lines(e2e.log_file), \
        "the log names the command the registration held"
    assert elsewhere.read_bytes() == b"somebody else's program\n"
    assert e2e.machine.registration(64) is None


@pytest.mark.parametrize("shown", ["log", "box"])
@pytest.mark.parametrize("registered, text", [
    pytest.param("newer", NEWER, id="newer"),
    pytest.param("same-version-other-bytes", SAME_VERSION, id="same-version-other-bytes"),
])
def test_deployment_one_version(e2e, registered, text, shown):
    """/ALLUSERS refuses to register over a newer version, or over the same
    version with other contents, which accounts that had it would never run
    again: exit 1, the reason in the log and, without /S, in the standard
    error box; the registration and its copy stay as they were, and nothing
    is installed for this account."""
    if registered == "newer":
        newer = e2e.wine.folder / "newer" / e2e.machine.copy.name
        newer.parent.mkdir()
        set_version(e2e.installer.exe, newer, NEWER_VERSION)
        e2e.wine.give(newer.parent, newer)
        (e2e.artifacts / "newer").mkdir()
        registering = driver.Installer(e2e.wine, newer, e2e.artifacts / "newer")
        assert run_watched(e2e, "/ALLUSERS", "/S", elevated=True, installer=registering) == 0
        assert e2e.machine.registration(64) == e2e.machine.expected_registration(NEWER_VERSION.replace(".", ","))
        shutil.rmtree(e2e.folders.quorvel)
    else:
        e2e.machine.plant(b"another build of this version\n", project_version.active_setup())
    before = e2e.machine.registration(64)
    copy = e2e.machine.copy.read_bytes()
    if shown == "log":
        assert run_watched(e2e, "/ALLUSERS", "/S", "/LOG=" + LOG, elevated=True) == 1
    else:
        e2e.installer.start_elevated(e2e.probe, "/ALLUSERS", "/LOG=" + LOG)
        box = e2e.probe.read_box(CAPTION, 60)
        assert (box.get("text"), box.get("icon"), box.get("buttons")) == (text, "error", "OK")
        assert e2e.installer.wait_gone("the program ends once the box is closed", 60) == 1
    lines = log_lines(e2e.log_file)
    assert "error: " + text in lines
    assert lines[-1] == "end: exit code 1 (not installed)"
    assert e2e.machine.registration(64) == before, "the registration stays as it was"
    assert e2e.machine.copy.read_bytes() == copy, "the registered copy stays, byte for byte"
    assert sorted(os.listdir(e2e.machine.folder)) == [e2e.machine.copy.name], "nothing else is in its folder"
    assert not e2e.folders.quorvel.exists(), "nothing is installed for the account"
