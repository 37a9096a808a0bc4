"""/ALLUSERS: the pack for every account of the machine through the system's
Active Setup, /ALLUSERS /REMOVE, the run that raises itself to administrator
rights for the machine's part, and the silent refusal without them. Wine
runs no Active Setup at logon, so the tests play the system's part: they
read the registration back and run its command line, exactly as stored, as
an account without the pack and without administrator rights (an
administrator's limited token). /ALLUSERS itself runs with the elevated
one, as after the UAC prompt: Debian 12's Wine starts every program so,
Debian 13's starts it limited and elevates through runas."""

import shutil

import pytest

import driver
import project_version
from all_accounts import INSTALLED, REMOVED, account_line, run_as_standard_account, runs_logged
from driver import LOG, command_line, log_lines, run_watched, windows_name
from screen import MapWatch


def test_all_accounts_registers_and_installs(e2e):
    """/ALLUSERS /S: the copy, byte for byte; the registration in the view
    the system's logon reads, and not in the 32-bit one; this account's
    pack at once, without a window. Then the system's part: the stored
    command line, run in an account without the pack and without
    administrator rights, installs the 12 files and ends with 0 (a copy
    that failed its own check would end with 4)."""
    assert run_watched(e2e, "/ALLUSERS", "/S", "/LOG=" + LOG, elevated=True) == 0
    assert e2e.machine.registration(64) == e2e.machine.expected_registration()
    assert e2e.machine.registration(32) is None, "nothing in the 32-bit view"
    assert e2e.machine.copy.read_bytes() == open(e2e.installer_exe, "rb").read(), \
        "the copy is the installer, byte for byte"
    assert e2e.folders.differing(e2e.pack.lines) == [], "this account has the pack at once"
    lines = log_lines(e2e.log_file)
    assert "copy written: %s" % e2e.wine.windows_path(e2e.machine.copy) in lines
    assert lines[-1] == "end: exit code 0 (installed)"

    shutil.rmtree(e2e.folders.quorvel)
    stub_path = e2e.machine.registration(64)["StubPath"][1]
    assert run_as_standard_account(e2e.probe, stub_path) == 0
    assert e2e.folders.differing(e2e.pack.lines) == [], "the stored command installs the pack"


@pytest.mark.parametrize("sounds_folder", ["free", "taken-by-a-file"])
def test_all_accounts_box(e2e, sounds_folder):
    """/ALLUSERS without /S: no round window, the same install, then one
    information box that says what was done; OK ends the program with 0.
    When this account's install stops on an error, the standard error box
    says it instead, and the program ends with 1; the registration for the
    other accounts stays."""
    if sounds_folder == "free":
        text, icon, exit_code = INSTALLED, "information", 0
    else:
        e2e.folders.quorvel.mkdir(parents=True)
        e2e.folders.sounds.write_text("a file, not a folder\n")
        e2e.wine.give(e2e.folders.quorvel)
        first_sound = "C:\\users\\%s\\AppData\\Roaming\\Quorvel\\sounds\\%s" % (
            e2e.wine.account, e2e.pack.lines[len(e2e.pack.skins)])
        text, icon, exit_code = 'Cannot create file "%s". %s.' % (first_sound, e2e.probe.message(3)), "error", 1
    with MapWatch(e2e.wine.display) as watch:
        e2e.installer.start_elevated(e2e.probe, "/ALLUSERS")
        box = e2e.probe.read_box(driver.CAPTION, 60)
        assert (box.get("text"), box.get("icon"), box.get("buttons")) == (text, icon, "OK")
        assert e2e.installer.wait_gone("the program ends once the box is closed", 60) == exit_code
        driver.assert_no_window_showed(watch, e2e.probe, besides={driver.CAPTION})
    installed = e2e.pack.lines if exit_code == 0 else e2e.pack.skins
    assert e2e.folders.differing(installed) == []
    assert e2e.machine.registration(64) == e2e.machine.expected_registration()


@pytest.mark.parametrize("before", ["registered", "older-version"])
def test_all_accounts_again(e2e, before):
    """/ALLUSERS over an earlier registration: the same one again, or an
    older version's (its copy another file), is written over, so that the
    system runs the new copy once more in every account."""
    if before == "registered":
        assert run_watched(e2e, "/ALLUSERS", "/S", elevated=True) == 0
    else:
        e2e.machine.plant(b"an older build\n", "0,9,0,0")
    assert run_watched(e2e, "/ALLUSERS", "/S", elevated=True) == 0
    assert e2e.machine.registration(64) == e2e.machine.expected_registration()
    assert e2e.machine.copy.read_bytes() == open(e2e.installer_exe, "rb").read()


@pytest.mark.parametrize("before, args, box", [
    pytest.param("registered", ["/S"], None, id="registered"),
    pytest.param("registered", [], REMOVED, id="registered-box"),
    pytest.param("nothing", ["/S"], None, id="nothing-registered"),
    pytest.param("companion-installed", ["/S"], None, id="companion-installed"),
], )
def test_all_accounts_remove(e2e, before, args, box):
    """/ALLUSERS /REMOVE deletes the registration, the copy and its folders
    when nothing else is in them; this account keeps its pack. A second
    removal finds nothing and succeeds, as does one with nothing
    registered. The companion's own files in the Quorvel folder stay."""
    if before in ("registered", "companion-installed"):
        assert run_watched(e2e, "/ALLUSERS", "/S", elevated=True) == 0
    companion_file = e2e.machine.companion / "Quorvel.exe"
    if before == "companion-installed":
        companion_file.write_bytes(b"the companion\n")
        e2e.wine.give(companion_file)
    if box:
        e2e.installer.start_elevated(e2e.probe, "/ALLUSERS", "/REMOVE", *args)
        read = e2e.probe.read_box(driver.CAPTION, 60)
        assert (read.get("text"), read.get("icon")) == (box, "information")
        assert e2e.installer.wait_gone("the program ends once the box is closed", 60) == 0
    else:
        assert run_watched(e2e, "/ALLUSERS", "/REMOVE", "/LOG=" + LOG, *args,
                           elevated=True) == 0
        assert log_lines(e2e.log_file)[-1] == "end: exit code 0 (removed)"
    if before == "companion-installed":
        assert not e2e.machine.folder.exists(), "the copy's folder goes"
        assert companion_file.read_bytes() == b"the companion\n", "the companion's file stays"
        assert e2e.machine.registration(64) is None
    else:
        e2e.machine.assert_nothing_left()
    if before != "nothing":
        assert e2e.folders.differing(e2e.pack.lines) == [], "this account keeps its pack"
    assert run_watched(e2e, "/ALLUSERS", "/REMOVE", "/S", elevated=True) == 0, \
        "a second removal succeeds"
    assert e2e.machine.registration(64) is None


@pytest.mark.parametrize("args", [
    pytest.param(["/ALLUSERS", "/S"], id="install"),
    pytest.param(["/ALLUSERS", "/REMOVE", "/S"], id="remove"),
])
def test_all_accounts_needs_administrator(e2e, args):
    """With /S and without administrator rights (the limited token),
    /ALLUSERS and its /REMOVE ask for none: nothing shows, nothing is
    written, and the run ends with 6. A registration already there stays as
    it was."""
    removing = "/REMOVE" in args
    if removing:
        assert run_watched(e2e, "/ALLUSERS", "/S", elevated=True) == 0
        shutil.rmtree(e2e.folders.quorvel)
    with MapWatch(e2e.wine.display) as watch:
        assert run_as_standard_account(e2e.probe, command_line(e2e.installer_exe, *args)) == 6
        driver.assert_no_window_showed(watch, e2e.probe)
    assert not e2e.folders.quorvel.exists(), "nothing is installed for the account"
    if removing:
        assert e2e.machine.registration(64) == e2e.machine.expected_registration(), "the registration stays"
        assert e2e.machine.copy.read_bytes() == open(e2e.installer_exe, "rb").read(), "the copy stays"
    else:
        e2e.machine.assert_nothing_left()


def elevated_run(lines, installer_exe, removing):
    """The log of a run that started itself again elevated for the machine's
    part, in three: the first run's lines up to the second's start (its
    start, its account line, the line that starts the second), the second
    run's lines, whole, and the first's after the second ended."""
    runs = runs_logged(lines)
    assert len(runs) == 2, "two runs wrote the log: %s" % [lines[start] for start, _ in runs]
    (first, last), (child_first, child_last) = runs
    assert first < child_first < child_last < last, "the second run is within the first"
    remove = ["/REMOVE"] if removing else []
    machine_part = " ".join(["/ALLUSERS", *remove, "/MACHINEPART"])
    assert lines[first:child_first] == [
        "start: version %s, arguments: %s" % (project_version.dotted(),
                                              " ".join(["/ALLUSERS", *remove, "/LOG=" + LOG])),
        lines[first + 1],
        'elevating: "%s" %s "/LOG=%s"' % (windows_name(installer_exe), machine_part, LOG),
    ], "the first run says whom it starts, elevated, and how, right after its start"
    assert lines[child_first] == "start: version %s, arguments: %s /LOG=%s" % (
        project_version.dotted(), machine_part, LOG)
    return lines[first:child_first], lines[child_first:child_last + 1], lines[child_last + 1:last + 1]


@pytest.mark.parametrize("removing, box", [
    pytest.param(False, INSTALLED, id="install"),
    pytest.param(True, REMOVED, id="remove"),
])
def test_all_accounts_elevates(e2e, removing, box):
    """/ALLUSERS and /ALLUSERS /REMOVE without /S, started with the limited
    token, start the installer again elevated (the verb runas, where a
    person gets the UAC prompt) for the machine's part, and end with 0.
    The elevated run writes the copy and the registration, or deletes them
    with the whole removal and says so in its box; the first run, with its
    own token, then installs this account's pack and says so in the
    information box."""
    args = ["/ALLUSERS", *(["/REMOVE"] if removing else []), "/LOG=" + LOG]
    if removing:
        assert run_watched(e2e, "/ALLUSERS", "/S", elevated=True) == 0
        registered = sorted(e2e.folders.quorvel.rglob("*"))
    with MapWatch(e2e.wine.display) as watch:
        run = e2e.probe.start("run", "limited", 120, command_line(e2e.installer_exe, *args))
        read = e2e.probe.read_box(driver.CAPTION, 60)
        assert (read.get("text"), read.get("icon"), read.get("buttons")) == (box, "information", "OK")
        assert run.wait(180) == 0, "the probe ran the installer to its end"
        assert run.output.read_text().strip() == "exit=0"
        driver.assert_no_window_showed(watch, e2e.probe, besides={driver.CAPTION})
    lines = log_lines(e2e.log_file)
    first, child, after = elevated_run(lines, e2e.installer_exe, removing)
    assert account_line(e2e.wine, first[1]) == "limited"
    assert account_line(e2e.wine, child[1]) == "elevated", "the second run has the elevated token"
    assert child[-1].startswith("end: exit code 0 ")
    assert after[0] == "elevated run ended: exit code 0"
    written = [line for line in lines if line.startswith("written: ")]
    if removing:
        assert [line for line in child if line.startswith("registration deleted: ")] != [], \
            "the elevated run deletes the registration"
        e2e.machine.assert_nothing_left()
        assert sorted(e2e.folders.quorvel.rglob("*")) == registered, "this account keeps its pack"
        assert written == []
        assert after[-1] == "end: exit code 0 (removed)"
    else:
        assert [line for line in child if line.startswith("registered: HKEY_LOCAL_MACHINE\\")] != [], \
            "the elevated run registers"
        assert e2e.machine.registration(64) == e2e.machine.expected_registration()
        assert e2e.machine.copy.read_bytes() == open(e2e.installer_exe, "rb").read()
        assert [line for line in child if line.startswith("written: ")] == [], \
            "the elevated run installs nothing in its account"
        assert len([line for line in after if line.startswith("written: ")]) == len(e2e.pack.lines), \
            "the first run installs the account's pack once the elevated one has ended"
        assert e2e.folders.differing(e2e.pack.lines) == []
        assert after[-1] == "end: exit code 0 (installed)"


def test_all_accounts_elevated_part_fails(e2e):
    """When the elevated run stops on an error (a file where the Quorvel
    folder belongs), it shows the standard error box itself, and the first
    run ends with its exit code without installing this account's pack or
    showing a box of its own."""
    e2e.machine.companion.parent.mkdir(parents=True, exist_ok=True)
    e2e.machine.companion.write_text("a file, not a folder\n")
    e2e.wine.give(e2e.machine.companion)
    args = ["/ALLUSERS", "/LOG=" + LOG]
    run = e2e.probe.start("run", "limited", 120, command_line(e2e.installer_exe, *args))
    read = e2e.probe.read_box(driver.CAPTION, 60)
    assert run.wait(180) == 0, "the probe ran the installer to its end"
    assert run.output.read_text().strip() == "exit=1"
    lines = log_lines(e2e.log_file)
    first, child, after = elevated_run(lines, e2e.installer_exe, False)
    assert account_line(e2e.wine, child[1]) == "elevated", "the second run has the elevated token"
    errors = [line[len("error: "):] for line in child if line.startswith("error: ")]
    assert len(errors) == 1, "the elevated run logs its error: %s" % child
    assert e2e.wine.windows_path(e2e.machine.companion) in errors[0], "the error names the folder"
    assert (read.get("text"), read.get("icon"), read.get("buttons")) == (errors[0], "error", "OK"), \
        "the elevated run's box says its error"
    assert after == ["elevated run ended: exit code 1", "end: exit code 1 (not installed)"]
    assert not e2e.folders.quorvel.exists(), "nothing is installed for the account"
    assert e2e.machine.companion.read_text() == "a file, not a folder\n"
    assert e2e.machine.registration(64) is None
