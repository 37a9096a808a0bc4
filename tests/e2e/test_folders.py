"""The install folders at start: made when missing, one level at a time;
what a user already has in them is left alone; and in every case the whole
pack lands in them."""

import os
import time

import pytest

import driver

# Files a user already has, each of which must stay as it is: path under
# Quorvel, and text.
OWN_TIME = time.mktime(time.strptime("2020-02-02 02:02:02", "%Y-%m-%d %H:%M:%S"))
SETTINGS = [("settings.ini", "[companion]")]
ALL_THERE = SETTINGS + [
    ("skins/My-Own-Skin.zip", "not the pack's"),
    ("skins/older/{0d63b46d-b0df-46ff-bf73-d516d33bd81c}.zip", "an older copy kept aside"),
    ("sounds/My-Own-Sound.mp3", "not the pack's either"),
    ("sounds/notes.txt", "sounds I like"),
]


def paths_under(folder):
    return {str(path.relative_to(folder)) for path in [folder, *folder.rglob("*")]}


@pytest.mark.parametrize("own", [
    pytest.param([], id="no-quorvel"),
    pytest.param(SETTINGS, id="quorvel-only"),
    pytest.param(ALL_THERE, id="all-there"),
])
def test_folders(e2e, own):
    for name, text in own:
        path = e2e.folders.quorvel / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text + "\n")
        os.utime(path, (OWN_TIME, OWN_TIME))
    if own:
        e2e.wine.give(e2e.folders.quorvel)
        before = paths_under(e2e.folders.quorvel)
    else:
        assert e2e.folders.appdata.is_dir() and not e2e.folders.quorvel.exists(), \
            "the application-data folder exists without Quorvel"
        before = set()

    e2e.installer.start()
    driver.wait_form(e2e.probe, e2e.screen, 60)
    # The folders are made while the window is built, before the run.
    for folder in (e2e.folders.quorvel, e2e.folders.skins, e2e.folders.sounds):
        assert folder.is_dir(), "%s is a folder before the run" % folder.relative_to(e2e.folders.appdata)
    driver.wait_run_done(e2e.probe, e2e.folders, 30)
    e2e.screen.screenshot(e2e.artifacts / "finished.png")

    assert e2e.folders.differing(e2e.pack.lines) == [], "every file of the pack is installed"
    for name, text in own:
        path = e2e.folders.quorvel / name
        kept = (path.read_text(), path.stat().st_mtime) if path.is_file() else None
        assert kept == (text + "\n", OWN_TIME), \
            "%s keeps its content and time" % name
    # Exactly what was there plus the folders and the pack's files.
    expected = before | {".", "skins", "sounds"} | {
        str(e2e.folders.target(line).relative_to(e2e.folders.quorvel)) for line in e2e.pack.lines}
    assert sorted(paths_under(e2e.folders.quorvel)) == sorted(expected), \
        "nothing besides the folders and the pack's files is added or removed"
    assert e2e.installer.alive(), "the installer keeps running"
