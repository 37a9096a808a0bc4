"""The installer run by a logon script or a deployment tool: /S, /LOG=, /?
and the exit codes."""

import re

import pytest

import driver
import project_version
from driver import LOG, log_lines, run_watched
from flip_pack_byte import damaged_copy

MISSING_LOG = "C:\\no-such-folder\\run.log"
# The windowed run's pause after each file.
PAUSE_SECONDS = 0.1


def assert_whole_run_logged(lines, arguments, wine, pack):
    assert lines[0] == "start: version %s, arguments: %s" % (project_version.dotted(), arguments)
    written = [line for line in lines if line.startswith("written: ")]
    assert len(written) == len(pack.lines), "the log names each file written"
    # A Windows path, joined with backslashes only.
    first = "C:\\users\\%s\\AppData\\Roaming\\Quorvel\\skins\\%s" % (wine.account, pack.lines[0])
    assert written[0] == "written: %s (%d bytes)" % (first, pack.item(pack.lines[0]).stat().st_size)
    assert sum(line.startswith("folder found: ") for line in lines) == 3
    assert sum(line.startswith("page deleted: ") for line in lines) == 2
    assert lines[-1] == "end: exit code 0 (installed)"


def test_command_line_silent(e2e):
    """/S /LOG=: the whole pack, the pages deleted, exit code 0, never a
    window or a box, and a log of every step; a second run adds its record
    after the first."""
    e2e.folders.make(e2e.wine)
    assert run_watched(e2e, "/S", "/LOG=" + LOG) == 0
    assert e2e.folders.differing(e2e.pack.lines) == []
    assert [page for page in e2e.folders.pages if page.exists()] == []
    first_run = e2e.log_file.read_bytes()
    (e2e.artifacts / "run.log").write_bytes(first_run)
    assert_whole_run_logged(log_lines(e2e.log_file), "/S /LOG=" + LOG, e2e.wine, e2e.pack)

    e2e.folders.make(e2e.wine)
    assert run_watched(e2e, "/S", "/LOG=" + LOG) == 0
    both_runs = e2e.log_file.read_bytes()
    assert both_runs[:len(first_run)] == first_run, "the first run's record is kept as it was"
    second = log_lines(e2e.log_file)[len(first_run.split(b"\r\n")) - 1:]
    assert second[0] == "start: version %s, arguments: /S /LOG=%s" % (project_version.dotted(), LOG)
    assert second[-1] == "end: exit code 0 (installed)"
    assert sum(line.startswith("start: ") for line in second) == 1


@pytest.mark.long_pack
def test_command_line_silent_at_once(e2e):
    """/S runs at once, without the pauses between files: the long pack's
    copies, from the first file's write to the last's, take less than half
    the pauses a windowed run makes between them. Timed by the files
    themselves, so Wine's start does not count."""
    between = PAUSE_SECONDS * (len(e2e.pack.lines) - 1)
    e2e.installer.start("/S")
    assert e2e.installer.wait_gone("the program ends by itself", 120) == 0
    assert e2e.folders.differing(e2e.pack.lines) == []
    written = sorted(e2e.folders.target(line).stat().st_mtime_ns for line in e2e.pack.lines)
    took = (written[-1] - written[0]) / 1e9
    print("the copies took %d ms" % (took * 1000))
    # A windowed run's copies take the pauses at least; a busy machine slows
    # a good run's hundred small copies by far less than half of that.
    assert took < between / 2, "the silent run's copies took %.2f s, the pauses of a windowed run take %.1f s" % (
        took, between)


def test_command_line_silent_error(e2e):
    """/s /log= (any letter case) with a file where the sounds folder
    belongs: the skins are installed, exit code 1, the error's words
    logged."""
    e2e.folders.quorvel.mkdir(parents=True)
    e2e.folders.sounds.write_text("a file, not a folder\n")
    e2e.wine.give(e2e.folders.quorvel)
    assert run_watched(e2e, "/s", "/log=" + LOG) == 1
    skins = len(e2e.pack.skins)
    assert e2e.pack.lines[:skins] == e2e.pack.skins, "the pack lists its skins first"
    assert e2e.folders.differing(e2e.pack.lines[:skins]) == []
    assert e2e.folders.present(e2e.pack.lines[skins:]) == []
    first_sound = "C:\\users\\%s\\AppData\\Roaming\\Quorvel\\sounds\\%s" % (e2e.wine.account, e2e.pack.lines[skins])
    lines = log_lines(e2e.log_file)
    assert 'error: Cannot create file "%s". %s.' % (first_sound, e2e.probe.message(3)) in lines
    assert lines[-1] == "end: exit code 1 (not installed)"


@pytest.mark.parametrize("case, args, exit_code", [
    pytest.param("damaged", ["/S"], 4, id="damaged"),
    pytest.param("usage", ["/S", "/?"], 0, id="usage"),
    pytest.param("unknown", ["/S", "/Quiet"], 2, id="unknown"),
])
def test_command_line_silent_refusal(e2e, case, args, exit_code):
    """/S with a damaged copy, with /?, with an unknown option: never a
    window or a box, nothing made, the code that says why."""
    if case == "damaged":
        e2e.installer.exe = e2e.wine.folder / "damaged.exe"
        damaged_copy(e2e.installer_exe, e2e.pack.folder, e2e.installer.exe)
        e2e.wine.give(e2e.installer.exe)
    assert run_watched(e2e, *args) == exit_code
    assert not e2e.folders.quorvel.exists(), "nothing is made"


@pytest.mark.parametrize("args, exit_code, icon, first", [
    pytest.param(["/?"], 0, "information", "Usage: ", id="usage"),
    pytest.param(["/Quiet"], 2, "error", "Unknown option: /Quiet  Usage: ", id="unknown"),
])
def test_command_line_usage_box(e2e, args, exit_code, icon, first):
    """/? shows the usage in a box; an unknown option, the usage under its
    name; either installs nothing."""
    e2e.installer.start(*args)
    box = e2e.probe.read_box(driver.CAPTION, 60)
    assert box["text"].startswith(first)
    assert re.search(r"/S.*/LOG=<file>.*Exit codes: 0 installed", box["text"]), box["text"]
    assert box["icon"] == icon
    assert e2e.installer.wait_gone("the program ends once the box is closed", 60) == exit_code
    assert not e2e.folders.quorvel.exists(), "nothing is made"


def test_command_line_log_folder(e2e):
    """/S with a log in a folder that does not exist: exit code 2, nothing
    installed, no log."""
    assert run_watched(e2e, "/S", "/LOG=" + MISSING_LOG) == 2
    assert not e2e.folders.quorvel.exists(), "nothing is made"
    assert not (e2e.wine.drive_c / "no-such-folder").exists(), "no log is made"


def test_command_line_log_unopenable(e2e):
    """/LOG= without /S in a folder that does not exist: the error box, then
    exit code 2, nothing installed."""
    e2e.installer.start("/LOG=" + MISSING_LOG)
    text = 'Cannot open the log file "%s". %s.' % (MISSING_LOG, e2e.probe.message(3))
    driver.assert_stopped_with_box(e2e.installer, e2e.probe, text, 2)
    assert not e2e.folders.quorvel.exists(), "nothing is made"
    assert not (e2e.wine.drive_c / "no-such-folder").exists(), "no log is made"


def test_command_line_window_log(e2e):
    """/LOG= without /S: the window's run writes the same record."""
    e2e.folders.make(e2e.wine)
    e2e.installer.start("/LOG=" + LOG)
    driver.wait_form(e2e.probe, e2e.screen, 60)
    driver.wait_run_done(e2e.probe, e2e.folders, 60)
    driver.click_glyph(e2e.screen, driver.form_origin(e2e.probe))
    assert e2e.installer.wait_gone("the close glyph ends the program", 30) == 0
    assert_whole_run_logged(log_lines(e2e.log_file), "/LOG=" + LOG, e2e.wine, e2e.pack)
