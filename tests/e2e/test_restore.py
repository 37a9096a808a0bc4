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
def test_restore_hands_focus_to_the_form(wine, screen, probe, folders, installer, artifacts, way):
    folders.make(wine)
    installer.start()
    driver.wait_form(probe, screen, 60)
    driver.wait_run_done(probe, folders, 30)

    WAYS[way](probe)
    # Fails with the classes that have them instead.
    probe("wait-focus", "TForm1", BOUND, timeout=BOUND + 60)
    screen.screenshot(artifacts / "restored.png")
    # The key goes where the system put the focus.
    screen.key("Escape")
    assert installer.wait_gone("Escape ends the program", 30) == 0


@pytest.mark.parametrize("way", WAYS)
def test_restore_hands_focus_to_the_error_box(wine, screen, probe, pack, folders, installer, artifacts, way):
    # A plain file where the skins folder belongs: the first file cannot be
    # written, and the error box shows.
    folders.quorvel.mkdir(parents=True)
    folders.skins.write_text("not a folder\n")
    folders.sounds.mkdir()
    wine.give(folders.quorvel)
    installer.start()
    driver.wait_form(probe, screen, 60)
    probe("wait-window", "#32770", 60)

    WAYS[way](probe)
    probe("wait-focus", "#32770", BOUND, timeout=BOUND + 60)
    screen.screenshot(artifacts / "restored.png")
    box = probe.read_box(driver.CAPTION, 30)
    first = folders.target(pack.lines[0])
    assert box.get("text") == 'Cannot create file "%s". %s.' % (wine.windows_path(first), probe.message(3))
    probe("close", "TForm1")
    assert installer.wait_gone("the program ends once its window is closed", 30) == 1
