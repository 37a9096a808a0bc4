"""An install run over folders a user of the companion has: every file byte
for byte as in the pack, nothing else, both pages deleted, and the window
switched to its finished view; over the long pack, the in-progress view with
the bar and the counter showing and advancing while the run goes."""

import pytest

import driver
from screen import light_pixels
from views import BAR, FINISHED, NOT_FINISHED, RUNNING, assert_view, wait_view
from waits import wait_until


def start(e2e):
    """The installer over the companion's folders, its window shown where it
    belongs; gives the window's origin."""
    e2e.folders.make(e2e.wine)
    e2e.installer.start()
    driver.wait_form(e2e.probe, e2e.screen, 60)
    origin = driver.form_origin(e2e.probe)
    assert origin == driver.FORM_RECT[:2], "the window's place"
    return origin


def test_install(e2e):
    origin = start(e2e)
    driver.wait_run_done(e2e.probe, e2e.folders, 30)
    wait_view(e2e.screen, origin, FINISHED, "the finished view shows: status \"Finished!\", the ready line, "
              "the per-user note, no progress bar or counter", 10, keep=e2e.artifacts / "finished.png")

    driver.assert_whole_pack_installed(e2e)


@pytest.mark.long_pack
def test_install_running(e2e):
    origin = start(e2e)
    wait_until("the run starts", e2e.folders.installed_count, 60)
    # The first file can reach the disk a moment before the window repaints.
    early = wait_view(e2e.screen, origin, RUNNING, "while running, the progress bar and the counter show", 30,
                      keep=e2e.artifacts / "installing.png")
    assert_view(early, (0, 0), NOT_FINISHED, "while running, the finished line is not shown")
    # The bar fills (in the highlight colour) over the white trough as files
    # come: a third of the pack later, a third of the trough is covered.
    trough_early = light_pixels(early, BAR)
    wait_until("the run goes on", lambda: e2e.folders.installed_count() >= len(e2e.pack.lines) // 3, 60)
    advanced = [("progress bar's trough", BAR, light_pixels, "<", trough_early - 500)]
    wait_view(e2e.screen, origin, advanced, "the progress bar advances from %d white pixels" % trough_early, 30,
              keep=e2e.artifacts / "installing-later.png")
    assert e2e.folders.installed_count() < len(e2e.pack.lines), "the screenshots were taken while the run was going"
    assert e2e.folders.pages[0].exists(), "the skins page is still there while the run is going"
