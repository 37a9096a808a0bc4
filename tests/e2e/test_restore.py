"""Back from the task bar: the application's zero-sized window carries the
task bar button, so a restore, a click on the button or Alt+Tab activates
that window. It hands activation and the keyboard focus on to the window
it owns that was active last: the form, whose Escape then ends the
program, or the error box while one shows. A minimise through the button
hides the form with it, and the restore brings it back."""

import pytest

import driver

# The bound of a wait for a window or the focus: only a hang takes so long,
# however busy the machine.
BOUND = 60


def minimize_and_restore(probe):
    probe("syscommand", "TApplication", "minimize")
    # One probe waits, rather than a probe started for each look.
    probe("wait-no-window", "TForm1", BOUND, timeout=BOUND + 60,
          what="the form hides with the minimised task bar window")
    probe("syscommand", "TApplication", "restore")


def set_foreground(probe):
    probe("set-foreground", "TApplication")


WAYS = {"minimize-restore": minimize_and_restore, "set-foreground": set_foreground}


@pytest.mark.parametrize("way", WAYS)
def test_restore_hands_focus_to_the_form(e2e, way):
    e2e.folders.make(e2e.wine)
    e2e.installer.start()
    driver.wait_form(e2e.probe, e2e.screen, 60)
    driver.wait_run_done(e2e.probe, e2e.folders, 30)

    WAYS[way](e2e.probe)
    # Fails with the classes that have them instead.
    e2e.probe("wait-focus", "TForm1", BOUND, timeout=BOUND + 60)
    e2e.screen.screenshot(e2e.artifacts / "restored.png")
    # The key goes where the system put the focus.
    e2e.screen.key("Escape")
    assert e2e.installer.wait_gone("Escape ends the program", 30) == 0


@pytest.mark.parametrize("way", WAYS)
def test_restore_hands_focus_to_the_error_box(e2e, way):
    # A plain file where the skins folder belongs: the first file cannot be
    # written, and the error box shows.
    e2e.folders.quorvel.mkdir(parents=True)
    e2e.folders.skins.write_text("not a folder\n")
    e2e.folders.sounds.mkdir()
    e2e.wine.give(e2e.folders.quorvel)
    e2e.installer.start()
    driver.wait_form(e2e.probe, e2e.screen, 60)
    e2e.probe("wait-window", "#32770", 60)

    WAYS[way](e2e.probe)
    e2e.probe("wait-focus", "#32770", BOUND, timeout=BOUND + 60)
    e2e.screen.screenshot(e2e.artifacts / "restored.png")
    box = e2e.probe.read_box(driver.CAPTION, 30)
    first = e2e.folders.target(e2e.pack.lines[0])
    assert box.get("text") == 'Cannot create file "%s". %s.' % (e2e.wine.windows_path(first), e2e.probe.message(3))
    e2e.probe("close", "TForm1")
    assert e2e.installer.wait_gone("the program ends once its window is closed", 30) == 1
