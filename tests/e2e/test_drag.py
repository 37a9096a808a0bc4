"""A drag of the window held across the start of the run, and a close while
the window is being dragged."""

import time

import pytest

import driver
from dragging import DISC, assert_drags, moved_from
from screen import MapWatch
from waits import Seen, wait_until

# The start timer's period: the slow drag is held until this long after the
# window shows.
START_TIMER_SECONDS = 1.0
# A person's pace between the slow drag's one-pixel steps.
PACE = 0.05



@pytest.mark.parametrize("case", ["across-start", "close-while-held"])
def test_drag(wine, screen, probe, pack, folders, installer, artifacts, case):
    """across-start: pressed on the disc the moment the window shows, before
    the start timer's run, and moved a pixel at a time until the timer's
    second is well past: the window follows while the button is held, no
    file comes meanwhile, the run comes once after the release and installs
    everything, and the window stays where it was released.
    close-while-held: the window is closed (as the task bar does) while it
    is being dragged: the program ends once the drag is over."""
    folders.make(wine)
    origin = driver.FORM_RECT[:2]
    x, y = origin[0] + DISC[0], origin[1] + DISC[1]
    # The mouse waits where the disc will show: the press comes the moment X
    # maps the window, the earliest a person could press.
    screen.move(x, y)
    with MapWatch(wine.display) as watch:
        installer.start()
        mapped = wait_until("the installer's window shows",
                            lambda: [window for window, name in watch.maps() if name == "Form1"], 60, interval=0.001)
        shown = time.monotonic()
        form = screen.window(mapped[0])
        place = form.place()
        screen.press()
        pressed = time.monotonic()
        since_start = time.time() - installer.started
        steps = 1
        x += 1
        screen.move(x, y)
        # Ends the first move (see dragging.drag): the drag begins there.
        screen.key("Shift_R")
    at_press = folders.installed_count()
    assert place == origin, "the window's place"
    print("pressed %d ms after the window was mapped, %d ms after the start"
          % ((pressed - shown) * 1000, since_start * 1000))

    def step():
        nonlocal x, steps
        time.sleep(PACE)
        x += 1
        steps += 1
        screen.move(x, y)

    for _ in range(4):
        step()
    wait_until("the window moves with the mouse", lambda: moved_from(form, origin), 10)
    # From here the system's move loop has the mouse.
    at_hold = folders.installed_count()
    print("dragging with %d files installed (%d at the press)" % (at_hold, at_press))
    if case == "close-while-held":
        probe("close", "TForm1")
        for _ in range(5):
            step()
        screen.release()
        code = installer.wait_gone("the program ends once the drag is over", 60)
        print("exit code %d; %d of %d files installed" % (code, folders.installed_count(), len(pack.lines)))
        # Either the close came first and nothing was installed, or the run
        # had begun and went on to its end: never a run cut short.
        kept = [page.name for page in folders.pages if page.exists()]
        if code == 0:
            assert folders.differing(pack.lines) == [], "exit code 0: every file is installed"
            assert kept == [], "exit code 0: both pages are deleted"
        else:
            assert code == 1, "the exit code is 0 or 1"
            assert folders.present(pack.lines) == [], "exit code 1: nothing is installed"
            assert len(kept) == 2, "exit code 1: both pages are kept"
        return

    # A file already there means the run came before the drag: the drag
    # would not be held across the run's start.
    assert at_hold == 0, "the drag begins before the start timer's run writes its first file"
    places = []
    while time.monotonic() < shown + 2 * START_TIMER_SECONDS or steps < 40:
        step()
        if steps % 10 == 0:
            places.append(form.place())
    # The drag began at the first step: the window is a pixel short of the
    # mouse's way.
    held = wait_until("the window follows the mouse while the button is held",
                      lambda: Seen(form.place(), (origin[0] + steps - 1, origin[1])), 10)
    print("window places while held: %s; then %s after %d steps" % (places, held, steps))
    assert len(set(places + [held])) >= 3, "it moves step by step, not in one jump at the end"
    assert folders.installed_count() == at_hold, "no file comes while the button is held"

    screen.release()
    driver.wait_run_done(probe, folders, 60)
    # Moving on without a button, after the run: a window still stuck to the
    # mouse would follow, and then not be where the next drag finds it.
    for i in range(1, 21):
        time.sleep(0.02)
        screen.move(x + 3 * i, y + 2 * i)
    assert_drags(screen, form, DISC, (-40, -25), tuple(held),
                 "a drag after the mouse moved on without a button")
    assert folders.differing(pack.lines) == [], "every file is installed"
    after_run = driver.listing(folders.quorvel)
    # A quiet period, not a wait: a second run would rewrite the files within
    # a timer period or two. A slow machine can only hide a second run here,
    # never fail a good program.
    time.sleep(2 * START_TIMER_SECONDS)
    assert driver.listing(folders.quorvel) == after_run, "the run happens once"
    assert installer.alive(), "the installer keeps running"
    screen.screenshot(artifacts / "end.png")
