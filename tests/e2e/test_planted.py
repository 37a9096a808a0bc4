"""DLLs named like system DLLs, each leaving a marker when loaded, with Wine
told to prefer such files to its own (as Windows treats a DLL that is not a
KnownDLL): planted beside the installer they are never loaded; the same fake
in the system folder is (the control that shows the test sees a real load),
and the installer then stops with an error instead of using it."""

import pathlib
import shutil

import pytest

import driver
from pe_machine import is_32_bit
from waits import wait_until

# Not version.dll: Wine's own user32 imports it, so Wine loads it with user32
# when the process starts, before any code of the program can run (Windows'
# user32 does not).
NAMES = ("comctl32", "uxtheme", "dwmapi", "cryptbase", "oleacc")


@pytest.fixture
def planted(required):
    return pathlib.Path(required("planted_dlls"))


@pytest.fixture
def markers(e2e):
    """The folder each planted DLL leaves its marker in when loaded, with
    every program started from now on told where it is and to prefer those
    DLLs to Wine's own."""
    folder = e2e.wine.drive_c / "qv-markers"
    folder.mkdir()
    e2e.wine.give(folder)
    e2e.wine.env["QV_MARKER_DIR"] = e2e.wine.windows_path(folder)
    e2e.wine.env["WINEDLLOVERRIDES"] += ";%s=n,b" % ",".join(NAMES)
    return folder


def loaded(markers):
    return sorted(path.name for path in markers.iterdir())


@pytest.fixture
def downloads(e2e):
    """The download folder with a copy of the installer, which the run's
    installer then starts."""
    folder = e2e.wine.drive_c / "users" / e2e.wine.account / "Downloads"
    folder.mkdir(parents=True, exist_ok=True)
    e2e.installer.exe = folder / pathlib.Path(e2e.installer_exe).name
    shutil.copy(e2e.installer_exe, e2e.installer.exe)
    e2e.wine.give(folder)
    return folder


def test_planted_dlls_beside(e2e, markers, downloads, planted):
    """Planted beside the installer, as a web page can drop them into a
    download folder: none is loaded, and the installer installs as usual and
    answers a screen reader. The control: a program beside them that loads
    DLLs the plain way gets every one (so each "not loaded" means
    something)."""
    e2e.folders.make(e2e.wine)
    for name in NAMES:
        shutil.copy(planted / (name + ".dll"), downloads)
    e2e.wine.give(downloads)
    e2e.installer.start()
    driver.wait_form(e2e.probe, e2e.screen, 60)
    driver.wait_run_done(e2e.probe, e2e.folders, 60)
    # A screen reader's question makes the installer load the accessibility
    # library.
    (e2e.artifacts / "accessible.txt").write_text(e2e.probe("accessible", "TForm1"))
    assert e2e.folders.differing(e2e.pack.lines) == [], "every file is installed"
    assert loaded(markers) == [], "no planted DLL is loaded"
    driver.click_glyph(e2e.screen, driver.form_origin(e2e.probe))
    assert e2e.installer.wait_gone("the close glyph ends the program", 30) == 0
    assert loaded(markers) == [], "no planted DLL is loaded by the end"

    loader = downloads / "plain_loader.exe"
    shutil.copy(planted / loader.name, loader)
    e2e.wine.give(loader)
    assert e2e.wine.run([loader, *NAMES], e2e.artifacts / "plain-loader.txt", 60) == 0, "the plain program runs"
    assert loaded(markers) == sorted(name + ".dll.loaded" for name in NAMES), \
        "a plain program beside them loads every planted DLL"


def test_planted_dlls_system_folder(e2e, markers, planted):
    """The fake common controls in the system folder are loaded (so the test
    sees a real load), and the installer stops with an error instead of
    using them."""
    e2e.folders.make(e2e.wine)
    # A 32-bit program's system folder in a 64-bit prefix is syswow64.
    system_folder = e2e.wine.drive_c / "windows" / "system32"
    if is_32_bit(e2e.installer_exe) and (e2e.wine.drive_c / "windows" / "syswow64").is_dir():
        system_folder = e2e.wine.drive_c / "windows" / "syswow64"
    # The prefix is the template with a layer of the run's own over it: the
    # copy lands in that layer, never in the template.
    system_dll = system_folder / "comctl32.dll"
    shutil.copy(planted / "comctl32.dll", system_dll)
    e2e.wine.give(system_dll)
    e2e.installer.start()
    # Before any probe runs: only the installer can have loaded it.
    wait_until("the common controls from the system folder are loaded",
               lambda: loaded(markers) == ["comctl32.dll.loaded"], 60)
    box = e2e.probe.read_box(driver.CAPTION, 60)
    assert box["text"] == "Cannot find InitCommonControlsEx in a system library. %s." % e2e.probe.message(127), \
        "the box names what is missing"
    assert e2e.installer.wait_gone("the program then ends", 30) == 1
    assert e2e.folders.present(e2e.pack.lines) == [], "nothing is installed"
