"""/ALLUSERS: the pack for every account of the machine through the system's
Active Setup, /ALLUSERS /REMOVE, and the refusal without administrator
rights. Wine runs no Active Setup at logon, so the tests play the system's
part: they read the registration back and run its command line, exactly as
stored, as an account without the pack and without administrator rights
(an administrator's limited token). /ALLUSERS itself runs with the
elevated one, as after the UAC prompt: Debian 12's Wine starts every
program so, Debian 13's starts it limited and elevates through runas."""

import shutil

import pytest

import driver
from all_accounts import INSTALLED, NEEDS_ADMINISTRATOR, REMOVED, Machine
from driver import LOG, log_lines, run_watched, windows_name
from screen import MapWatch



@pytest.fixture
def machine(wine, installer_exe, artifacts):
    return Machine(wine, installer_exe, artifacts)


def run_as_standard_account(probe, command_line):
    """Runs the command line with the limited token; gives its exit code."""
    text = probe("run", "limited", 120, command_line, timeout=180)
    assert text.startswith("exit="), text
    return int(text.strip()[len("exit="):])


def installer_command_line(installer_exe, *args):
    return " ".join(['"%s"' % windows_name(installer_exe), *args])


def test_all_accounts_registers_and_installs(wine, probe, pack, folders, installer, installer_exe, machine,
                                             log_file):
    """/ALLUSERS /S: the copy, byte for byte; the registration in the view
    the system's logon reads, and not in the 32-bit one; this account's
    pack at once, without a window. Then the system's part: the stored
    command line, run in an account without the pack and without
    administrator rights, installs the 12 files and ends with 0 (a copy
    that failed its own check would end with 4)."""
    assert run_watched(installer, probe, wine, "/ALLUSERS", "/S", "/LOG=" + LOG, elevated=True) == 0
    assert machine.registration(64) == machine.expected_registration()
    assert machine.registration(32) is None, "nothing in the 32-bit view"
    assert machine.copy.read_bytes() == open(installer_exe, "rb").read(), "the copy is the installer, byte for byte"
    assert folders.differing(pack.lines) == [], "this account has the pack at once"
    lines = log_lines(log_file)
    assert "copy written: %s" % wine.windows_path(machine.copy) in lines
    assert lines[-1] == "end: exit code 0 (installed)"

    shutil.rmtree(folders.quorvel)
    stub_path = machine.registration(64)["StubPath"][1]
    assert run_as_standard_account(probe, stub_path) == 0
    assert folders.differing(pack.lines) == [], "the stored command installs the pack"


@pytest.mark.parametrize("sounds_folder", ["free", "taken-by-a-file"])
def test_all_accounts_box(wine, probe, pack, folders, installer, machine, sounds_folder):
    """/ALLUSERS without /S: no round window, the same install, then one
    information box that says what was done; OK ends the program with 0.
    When this account's install stops on an error, the standard error box
    says it instead, and the program ends with 1; the registration for the
    other accounts stays."""
    if sounds_folder == "free":
        text, icon, exit_code = INSTALLED, "information", 0
    else:
        folders.quorvel.mkdir(parents=True)
        folders.sounds.write_text("a file, not a folder\n")
        wine.give(folders.quorvel)
        first_sound = "C:\\users\\%s\\AppData\\Roaming\\Quorvel\\sounds\\%s" % (
            wine.account, pack.lines[len(pack.skins)])
        text, icon, exit_code = 'Cannot create file "%s". %s.' % (first_sound, probe.message(3)), "error", 1
    with MapWatch(wine.display) as watch:
        installer.start_elevated(probe, "/ALLUSERS")
        box = probe.read_box(driver.CAPTION, 60)
        assert (box.get("text"), box.get("icon"), box.get("buttons")) == (text, icon, "OK")
        assert installer.wait_gone("the program ends once the box is closed", 60) == exit_code
        driver.assert_no_window_showed(watch, probe, besides={driver.CAPTION})
    installed = pack.lines if exit_code == 0 else pack.skins
    assert folders.differing(installed) == []
    assert machine.registration(64) == machine.expected_registration()


@pytest.mark.parametrize("before", ["registered", "older-version"])
def test_all_accounts_again(wine, probe, installer, installer_exe, machine, before):
    """/ALLUSERS over an earlier registration: the same one again, or an
    older version's (its copy another file), is written over, so that the
    system runs the new copy once more in every account."""
    if before == "registered":
        assert run_watched(installer, probe, wine, "/ALLUSERS", "/S", elevated=True) == 0
    else:
        machine.folder.mkdir(parents=True)
        machine.copy.write_bytes(b"an older build\n")
        wine.give(machine.companion, machine.folder, machine.copy)
        machine.set_value("Version", "0,9,0,0")
        machine.set_value("StubPath", machine.stub_path)
    assert run_watched(installer, probe, wine, "/ALLUSERS", "/S", elevated=True) == 0
    assert machine.registration(64) == machine.expected_registration()
    assert machine.copy.read_bytes() == open(installer_exe, "rb").read()


@pytest.mark.parametrize("before, args, box", [
    pytest.param("registered", ["/S"], None, id="registered"),
    pytest.param("registered", [], REMOVED, id="registered-box"),
    pytest.param("nothing", ["/S"], None, id="nothing-registered"),
    pytest.param("companion-installed", ["/S"], None, id="companion-installed"),
], )
def test_all_accounts_remove(wine, probe, pack, installer, machine, folders, log_file, before, args, box):
    """/ALLUSERS /REMOVE deletes the registration, the copy and its folders
    when nothing else is in them; this account keeps its pack. A second
    removal finds nothing and succeeds, as does one with nothing
    registered. The companion's own files in the Quorvel folder stay."""
    if before in ("registered", "companion-installed"):
        assert run_watched(installer, probe, wine, "/ALLUSERS", "/S", elevated=True) == 0
    companion_file = machine.companion / "Quorvel.exe"
    if before == "companion-installed":
        companion_file.write_bytes(b"the companion\n")
        wine.give(companion_file)
    if box:
        installer.start_elevated(probe, "/ALLUSERS", "/REMOVE", *args)
        read = probe.read_box(driver.CAPTION, 60)
        assert (read.get("text"), read.get("icon")) == (box, "information")
        assert installer.wait_gone("the program ends once the box is closed", 60) == 0
    else:
        assert run_watched(installer, probe, wine, "/ALLUSERS", "/REMOVE", "/LOG=" + LOG, *args,
                           elevated=True) == 0
        assert log_lines(log_file)[-1] == "end: exit code 0 (removed)"
    if before == "companion-installed":
        assert not machine.folder.exists(), "the copy's folder goes"
        assert companion_file.read_bytes() == b"the companion\n", "the companion's file stays"
        assert machine.registration(64) is None
    else:
        machine.assert_nothing_left()
    if before != "nothing":
        assert folders.differing(pack.lines) == [], "this account keeps its pack"
    assert run_watched(installer, probe, wine, "/ALLUSERS", "/REMOVE", "/S", elevated=True) == 0, \
        "a second removal succeeds"
    assert machine.registration(64) is None


@pytest.mark.parametrize("args, box", [
    pytest.param(["/ALLUSERS", "/S"], False, id="install-silent"),
    pytest.param(["/ALLUSERS"], True, id="install-box"),
    pytest.param(["/ALLUSERS", "/REMOVE", "/S"], False, id="remove-silent"),
    pytest.param(["/ALLUSERS", "/REMOVE"], True, id="remove-box"),
])
def test_all_accounts_needs_administrator(wine, probe, pack, folders, installer, installer_exe, machine, args,
                                          box):
    """Without administrator rights (the limited token), /ALLUSERS and its
    /REMOVE write nothing and end with 6; without /S the standard error box
    says why. A registration already there stays as it was."""
    removing = "/REMOVE" in args
    if removing:
        assert run_watched(installer, probe, wine, "/ALLUSERS", "/S", elevated=True) == 0
        shutil.rmtree(folders.quorvel)
    command_line = installer_command_line(installer_exe, *args)
    with MapWatch(wine.display) as watch:
        if box:
            run = probe.start("run", "limited", 120, command_line)
            read = probe.read_box(driver.CAPTION, 60)
            assert (read.get("text"), read.get("icon"), read.get("buttons")) == (NEEDS_ADMINISTRATOR, "error", "OK")
            assert run.wait(180) == 0, "the probe ran the installer to its end"
            assert run.output.read_text().strip() == "exit=6"
        else:
            assert run_as_standard_account(probe, command_line) == 6
        driver.assert_no_window_showed(watch, probe, besides={driver.CAPTION} if box else ())
    assert not folders.quorvel.exists(), "nothing is installed for the account"
    if removing:
        assert machine.registration(64) == machine.expected_registration(), "the registration stays"
        assert machine.copy.read_bytes() == open(installer_exe, "rb").read(), "the copy stays"
    else:
        machine.assert_nothing_left()
