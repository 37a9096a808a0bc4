"""A target that cannot be written stops the run with the system's reason in
a message box over the window: the files before the failing line stay, none
after it is written, the pages stay, and the program keeps running until it
is closed."""

import pytest

import driver
from driver import CAPTION
from waits import wait_until


def read_only(e2e, text):
    """The third line's target is a read-only file. Root writes through file
    modes, so Wine runs as the ordinary account."""
    assert e2e.wine.other_account, "Wine runs as the ordinary account"
    failing = 2
    e2e.folders.make(e2e.wine)
    blocker = e2e.folders.target(e2e.pack.lines[failing])
    blocker.write_text(text)
    e2e.wine.give(e2e.folders.quorvel)
    blocker.chmod(0o444)
    return failing, blocker


def not_a_folder(e2e, text):
    """A plain file named "sounds" where the sounds folder belongs: the first
    sound has no folder."""
    failing = next(i for i, line in enumerate(e2e.pack.lines) if line.endswith(".mp3"))
    e2e.folders.skins.mkdir(parents=True)
    e2e.folders.pages[0].write_text("<html>skins listed by the test</html>\n")
    e2e.folders.sounds.write_text(text)
    e2e.wine.give(e2e.folders.quorvel)
    return failing, e2e.folders.sounds


def held(e2e, text):
    """Another program holds the ninth line's target open without sharing."""
    failing = 8
    e2e.folders.make(e2e.wine)
    blocker = e2e.folders.target(e2e.pack.lines[failing])
    blocker.write_text(text)
    e2e.wine.give(e2e.folders.quorvel)
    holder = e2e.probe.start("hold", e2e.wine.windows_path(blocker), 120)
    wait_until("another program holds the target",
               lambda: holder.output.exists() and b"held" in holder.output.read_bytes(), 30)
    return failing, blocker


@pytest.mark.parametrize("block, code, text", [
    pytest.param(read_only, 5, "a read-only copy of the user's", id="read-only"),
    pytest.param(not_a_folder, 3, "a file, not a folder", id="not-a-folder"),
    pytest.param(held, 32, "held by another program", id="held"),
])
def test_error(e2e, block, code, text):
    failing, blocker = block(e2e, text)
    pages = [page for page in e2e.folders.pages if page.exists()]
    target = e2e.wine.windows_path(e2e.folders.target(e2e.pack.lines[failing]))
    expected = 'Cannot create file "%s". %s.' % (target, e2e.probe.message(code))

    def assert_stopped_where_it_failed():
        assert e2e.folders.differing(e2e.pack.lines[:failing]) == [], "the lines before the failing one are installed"
        assert e2e.folders.present(e2e.pack.lines[failing + 1:]) == [], "no line from the failing one on is written"
        assert blocker.read_text() == text, "the blocking file keeps its content"

    e2e.installer.start()
    driver.wait_form(e2e.probe, e2e.screen, 60)
    origin = driver.form_origin(e2e.probe)
    e2e.probe("box-painted", CAPTION, 30)
    e2e.screen.screenshot(e2e.artifacts / "box.png")
    # While the box is up, the run stands still where it failed.
    assert_stopped_where_it_failed()

    box = e2e.probe.read_box(CAPTION, 10)
    assert box == {"text": expected, "owner": "TForm1", "owner-enabled": "0",
                   "icon": "error", "buttons": "OK", "closed": "1"}

    # The run has stopped for good: no further file, no second box.
    e2e.probe.nothing_came("no second message box", "read-box", CAPTION, 3)
    assert_stopped_where_it_failed()
    assert [page for page in pages if not page.exists()] == [], "the pages are kept"
    assert e2e.installer.alive(), "the installer keeps running"
    form = [(w.visible, w.enabled) for w in e2e.probe.windows() if w.cls == "TForm1"]
    assert form == [(True, True)], "its window is visible and enabled again"
    e2e.screen.screenshot(e2e.artifacts / "after-box.png")

    driver.click_glyph(e2e.screen, origin)
    assert e2e.installer.wait_gone("the close glyph ends the program", 20) == 1, "the run stopped on an error"
