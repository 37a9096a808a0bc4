"""A target that cannot be written stops the run with the system's reason in
a message box over the window: the files before the failing line stay, none
after it is written, the pages stay, and the program keeps running until it
is closed."""

import pytest

import driver
from driver import CAPTION
from waits import wait_until


def read_only(wine, pack, folders, probe, text, request):
    """The third line's target is a read-only file. Root writes through file
    modes, so Wine runs as the ordinary account."""
    assert wine.other_account, "Wine runs as the ordinary account"
    failing = 2
    folders.make(wine)
    blocker = folders.target(pack.lines[failing])
    blocker.write_text(text)
    wine.give(folders.quorvel)
    blocker.chmod(0o444)
    return failing, blocker


def not_a_folder(wine, pack, folders, probe, text, request):
    """A plain file named "sounds" where the sounds folder belongs: the first
    sound has no folder."""
    failing = next(i for i, line in enumerate(pack.lines) if line.endswith(".mp3"))
    folders.skins.mkdir(parents=True)
    folders.pages[0].write_text("<html>skins listed by the test</html>\n")
    folders.sounds.write_text(text)
    wine.give(folders.quorvel)
    return failing, folders.sounds


def held(wine, pack, folders, probe, text, request):
    """Another program holds the ninth line's target open without sharing."""
    failing = 8
    folders.make(wine)
    blocker = folders.target(pack.lines[failing])
    blocker.write_text(text)
    wine.give(folders.quorvel)
    holder = probe.start("hold", wine.windows_path(blocker), 120)
    request.addfinalizer(lambda: (holder.kill(), holder.wait()))
    wait_until("another program holds the target",
               lambda: holder.output.exists() and b"held" in holder.output.read_bytes(), 30)
    return failing, blocker


@pytest.mark.parametrize("block, code, text", [
    pytest.param(read_only, 5, "a read-only copy of the user's", id="read-only"),
    pytest.param(not_a_folder, 3, "a file, not a folder", id="not-a-folder"),
    pytest.param(held, 32, "held by another program", id="held"),
])
def test_error(request, wine, screen, probe, pack, folders, installer, artifacts, block, code, text):
    failing, blocker = block(wine, pack, folders, probe, text, request)
    pages = [page for page in folders.pages if page.exists()]
    target = wine.windows_path(folders.target(pack.lines[failing]))
    expected = 'Cannot create file "%s". %s.' % (target, probe.message(code))

    def assert_stopped_where_it_failed():
        assert folders.differing(pack.lines[:failing]) == [], "the lines before the failing one are installed"
        assert folders.present(pack.lines[failing + 1:]) == [], "no line from the failing one on is written"
        assert blocker.read_text() == text, "the blocking file keeps its content"

    installer.start()
    driver.wait_form(probe, screen, 60)
    origin = driver.form_origin(probe)
    probe("box-painted", CAPTION, 30)
    screen.screenshot(artifacts / "box.png")
    # While the box is up, the run stands still where it failed.
    assert_stopped_where_it_failed()

    box = probe.read_box(CAPTION, 10)
    assert box == {"text": expected, "owner": "TForm1", "owner-enabled": "0",
                   "icon": "error", "buttons": "OK", "closed": "1"}

    # The run has stopped for good: no further file, no second box.
    probe.nothing_came("no second message box", "read-box", CAPTION, 3)
    assert_stopped_where_it_failed()
    assert [page for page in pages if not page.exists()] == [], "the pages are kept"
    assert installer.alive(), "the installer keeps running"
    form = [(w.visible, w.enabled) for w in probe.windows() if w.cls == "TForm1"]
    assert form == [(True, True)], "its window is visible and enabled again"
    screen.screenshot(artifacts / "after-box.png")

    driver.click_glyph(screen, origin)
    assert installer.wait_gone("the close glyph ends the program", 20) == 1, "the run stopped on an error"
