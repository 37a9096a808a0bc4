"""Ending the program: a click on the close glyph, WM_CLOSE to the TForm1
window, WM_CLOSE to the TApplication window (the task bar button's close),
the Escape key on the focused window, or a screen reader in another process
pressing the "Close" button it reads. After the run the program ends at
once; during the run it ends only once the run has finished: every file
copied and both pages deleted. A close before the start timer fires ends it
with nothing installed."""

import time

import pytest

import driver
from waits import wait_until



def press_escape(screen, probe, origin):
    # The keys go where X has its focus.
    screen.click(origin[0] + driver.LOGO[0], origin[1] + driver.LOGO[1])
    driver.wait_foreground(probe, "TForm1", "the installer's window is the foreground after a click on its logo", 10)
    screen.key("Escape")


WAYS = {
    "glyph": lambda screen, probe, origin: driver.click_glyph(screen, origin),
    "form": lambda screen, probe, origin: probe("close", "TForm1"),
    "application": lambda screen, probe, origin: probe("close", "TApplication"),
    "escape": press_escape,
    "reader": lambda screen, probe, origin: probe("press", "TForm1", "Close"),
}
MOMENTS = {"after-run": [], "during-run": [pytest.mark.long_pack]}


@pytest.mark.parametrize("how, when", [
    pytest.param(how, when, id="%s-%s" % (how, when), marks=marks)
    for when, marks in MOMENTS.items() for how in WAYS
])
def test_close(e2e, how, when):
    e2e.folders.make(e2e.wine)
    e2e.installer.start()
    driver.wait_form(e2e.probe, e2e.screen, 60)
    origin = driver.form_origin(e2e.probe)
    assert origin == driver.FORM_RECT[:2], "the window is where the close glyph is looked for"

    if when == "after-run":
        driver.wait_run_done(e2e.probe, e2e.folders, 30)
        e2e.screen.screenshot(e2e.artifacts / "before-close.png")
        WAYS[how](e2e.screen, e2e.probe, origin)
        closed = time.monotonic()
        e2e.installer.wait_gone("the program ends within 20 s of the close", 20)
    else:
        wait_until("the run starts", lambda: e2e.folders.installed_count() >= 1, 60)
        WAYS[how](e2e.screen, e2e.probe, origin)
        closed = time.monotonic()
        at_close = e2e.folders.installed_count()
        e2e.screen.screenshot(e2e.artifacts / "at-close.png")
        print("closed with %d of %d files installed" % (at_close, len(e2e.pack.lines)))
        # A run too short for the close to land in it fails here.
        assert at_close < len(e2e.pack.lines), "the close came while the run was going"
        e2e.installer.wait_gone("the program ends once the run is over", 150)
    print("ended %d ms after the close" % ((time.monotonic() - closed) * 1000))

    if when == "during-run":
        # Done by the program before it ended.
        assert e2e.folders.differing(e2e.pack.lines) == [], "every file is installed"
        assert [page.name for page in e2e.folders.pages if page.exists()] == [], "both pages are deleted"
    assert e2e.installer.exit_code == 0, "the exit code tells everything was installed"
    left = [w for w in driver.windows_beside_control(e2e.probe) if w.cls in ("TForm1", "TApplication")]
    assert left == [], "no installer window is left"
    e2e.screen.screenshot(e2e.artifacts / "after-close.png")


def test_close_form_before_start(required, e2e):
    """WM_CLOSE posted by a hook inside the installer as its window is made,
    before the start timer exists: nothing installed, exit code 1, both
    pages kept. The hook runs in the installer, so its probe has the
    installer's bitness."""
    e2e.folders.make(e2e.wine)
    dll = "Z:" + required("close_at_birth").replace("/", "\\")
    hook = e2e.lane_probe.start("hook-close-at-birth", dll, 120)
    wait_until("the closing hook is set", lambda: b"hooked" in hook.output.read_bytes(), 30)
    e2e.installer.start()
    assert e2e.installer.wait_gone("the program ends by itself", 60) == 1, \
        "the exit code tells nothing was installed"
    assert e2e.folders.present(e2e.pack.lines) == [], "nothing is installed"
    assert [page.name for page in e2e.folders.pages if not page.exists()] == [], "both pages are kept"
