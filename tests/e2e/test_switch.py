"""Switching to another window and back never starts another install run:
after a complete run (a page made again afterwards stays), while the run is
going (long pack: the run still happens once), and after a run that failed
on its first file (no second run, no second message box). Each switch goes
away and back twice: once by the system's foreground call from another
program, once by clicking."""

import pytest

import driver
from waits import holds_for, wait_until

# The middle of the probe's own window (10,10 240x120).
OTHER = (130, 70)
# Three start-timer periods and more than a whole run of the short pack.
QUIET_SECONDS = 4
# The bound of a wait for a window or the foreground: only a hang takes so
# long, however busy the machine.
BOUND = 60


def open_other_window(probe):
    """Opens the probe's window; Wine makes a newly shown window the
    foreground. It stays until the test ends."""
    process = probe.start("show-window", "Other window", 120)
    wait_until("the other window opens", lambda: b"shown" in process.output.read_bytes(), BOUND)


def switch_away_and_back(screen, probe, origin, artifacts):
    """Two round trips, each checked by the foreground window the system
    reports."""
    driver.wait_foreground(probe, "QvProbeWindow", "the other window comes to the foreground", BOUND)
    # The probe waits until the system reports the window as the foreground.
    probe("activate", "TForm1", BOUND, timeout=BOUND + 60,
          what="the installer's window is the foreground again (by the system's call)")
    screen.click(*OTHER)
    driver.wait_foreground(probe, "QvProbeWindow", "a click brings the other window to the foreground", BOUND)
    screen.screenshot(artifacts / "switched-away.png")
    screen.click(origin[0] + driver.LOGO[0], origin[1] + driver.LOGO[1])
    driver.wait_foreground(probe, "TForm1", "a click brings the installer's window to the foreground", BOUND)
    screen.screenshot(artifacts / "switched-back.png")


@pytest.mark.parametrize("case", [
    pytest.param("after-run", id="after-run"),
    pytest.param("after-error", id="after-error"),
    pytest.param("during-run", id="during-run", marks=pytest.mark.long_pack),
])
def test_switch(e2e, case):
    skins_page, sounds_page = e2e.folders.pages
    if case == "after-error":
        # A plain file where the skins folder belongs: the first line cannot
        # be written, before the progress moves.
        e2e.folders.quorvel.mkdir(parents=True)
        e2e.folders.skins.write_text("not a folder\n")
        e2e.folders.sounds.mkdir()
        sounds_page.write_text("<html>sounds listed by the test</html>\n")
        e2e.wine.give(e2e.folders.quorvel)
    else:
        e2e.folders.make(e2e.wine)
    first = e2e.folders.target(e2e.pack.lines[0])

    e2e.installer.start()
    driver.wait_form(e2e.probe, e2e.screen, 60)
    origin = driver.form_origin(e2e.probe)

    if case == "after-run":
        driver.wait_run_done(e2e.probe, e2e.folders, 30)
        skins_page.write_text("<html>skins listed again</html>\n")
        sounds_page.write_text("<html>sounds listed again</html>\n")
        e2e.wine.give(e2e.folders.quorvel)
        before_switch = driver.listing(e2e.folders.quorvel)
    elif case == "after-error":
        box = e2e.probe.read_box(driver.CAPTION, 30)
        assert box.get("text") == 'Cannot create file "%s". %s.' % (
            e2e.wine.windows_path(first), e2e.probe.message(3)), \
            "the first line failed"
        before_switch = driver.listing(e2e.folders.quorvel)
    else:
        # The second file there: the first is written and closed.
        wait_until("the run starts", lambda: e2e.folders.installed_count() >= 2, 30)
        # A run started again, inside this one or after it, rewrites it.
        first_written = first.stat().st_mtime_ns

    open_other_window(e2e.probe)
    before = e2e.folders.installed_count()
    switch_away_and_back(e2e.screen, e2e.probe, origin, e2e.artifacts)
    print("files installed: %d when the switches began, %d when they ended"
          % (before, e2e.folders.installed_count()))

    if case == "during-run":
        # The run goes on meanwhile; however slow the switches, they began
        # before its last file.
        assert before < len(e2e.pack.lines), "the switches began during the run"
        driver.wait_run_done(e2e.probe, e2e.folders, 120)
        skins_page.write_text("<html>skins listed again</html>\n")
        e2e.wine.give(e2e.folders.quorvel)
        before_switch = driver.listing(e2e.folders.quorvel)

    def nothing_written():
        assert driver.listing(e2e.folders.quorvel) == before_switch, "nothing is written again after the switches"
    if case == "after-error":
        e2e.probe.nothing_came("no second message box", "read-box", driver.CAPTION, QUIET_SECONDS)
        nothing_written()
    else:
        # A quiet period: a second run would write within it.
        holds_for("after the switches", nothing_written, QUIET_SECONDS)
    if case == "during-run":
        assert first.stat().st_mtime_ns == first_written, "the first file was written once"
    if case == "after-error":
        assert e2e.folders.present(e2e.pack.lines) == [], "nothing is installed"
        assert sounds_page.exists(), "the pages are kept"
    else:
        assert "listed again" in skins_page.read_text(), "the page made again after the run stays"
        assert e2e.folders.differing(e2e.pack.lines) == [], "every file is installed"
    assert e2e.installer.alive(), "the installer keeps running"
    e2e.screen.screenshot(e2e.artifacts / "end.png")
