"""A drag of the window held across the start of the run, and a close while
the window is being dragged."""

import shutil
import time

import pytest

import driver
from dragging import DISC, assert_drags, dragged_to, ended_at, moved_from
from screen import MapWatch
from waits import holds_for, wait_until

# The start timer's period: the slow drag is held until this long after the
# window shows.
START_TIMER_SECONDS = 1.0
# A person's pace between the slow drag's one-pixel steps.
PACE = 0.05
# Starts of the installer the drag across the start may take. On a busy
# machine the start timer's run may come before the drag is held, and the
# case then has nothing to look at: it is run again in a fresh start.
STARTS = 3


class SlowDrag:
    """A drag pressed on the disc the moment X maps the installer's window,
    the earliest a person could press, then moved a pixel at a time."""

    def __init__(self, e2e):
        self.screen = screen = e2e.screen
        installer = e2e.installer
        origin = driver.FORM_RECT[:2]
        self.x, self.y = origin[0] + DISC[0], origin[1] + DISC[1]
        # The mouse waits where the disc will show.
        screen.move(self.x, self.y)
        with MapWatch(e2e.wine.display) as watch:
            installer.start()
            # The watch wakes this wait as X maps a window: no spin.
            mapped = wait_until("the installer's window shows", lambda: watch.named("Form1", 0.2), 60, interval=0)
            self.shown = time.monotonic()
            self.form = screen.window(mapped[0])
            self.place = self.form.place()
            screen.press()
            pressed = time.monotonic()
            since_start = time.time() - installer.started
            self.steps = 1
            self.x += 1
            screen.move(self.x, self.y)
            # Ends the first move (see dragging.drag): the drag begins there.
            screen.key("Shift_R")
        print("pressed %d ms after the window was mapped, %d ms after the start"
              % ((pressed - self.shown) * 1000, since_start * 1000))

    def step(self):
        time.sleep(PACE)
        self.x += 1
        self.steps += 1
        self.screen.move(self.x, self.y)


@pytest.mark.parametrize("case", ["across-start", "close-while-held"])
def test_drag(e2e, case):
    """across-start: pressed on the disc the moment the window shows, before
    the start timer's run, and moved a pixel at a time until the timer's
    second is well past: the window follows while the button is held, no
    file comes meanwhile, the run comes once after the release and installs
    everything, and the window stays where it was released.
    close-while-held: the window is closed (as the task bar does) while it
    is being dragged: the program ends once the drag is over."""
    e2e.folders.make(e2e.wine)
    origin = driver.FORM_RECT[:2]
    early = []
    for start in range(1, STARTS + 1):
        held = SlowDrag(e2e)
        at_press = e2e.folders.installed_count()
        assert held.place == origin, "the window's place"
        for _ in range(4):
            held.step()
        wait_until("the window moves with the mouse", lambda: moved_from(held.form, origin), 10)
        # From here the system's move loop has the mouse.
        at_hold = e2e.folders.installed_count()
        print("start %d: dragging with %d files installed (%d at the press)" % (start, at_hold, at_press))
        # A file already there means the run came before the drag: the drag
        # is not held across the run's start. Closing needs no such order.
        if at_hold == 0 or case == "close-while-held":
            break
        early.append(at_hold)
        # The installer reads the release before it goes (it then runs to
        # the end): else Wine keeps the button down into the next start.
        e2e.screen.release()
        driver.wait_run_done(e2e.probe, e2e.folders, 60)
        e2e.installer.stop()
        shutil.rmtree(e2e.folders.quorvel)
        e2e.folders.make(e2e.wine)
    else:
        pytest.fail("the start timer's run wrote files before the drag was held, in each of %d starts "
                    "(files then: %s): the machine is too slow to press before the run" % (STARTS, early))
    form = held.form

    if case == "close-while-held":
        e2e.probe("close", "TForm1")
        for _ in range(5):
            held.step()
        e2e.screen.release()
        code = e2e.installer.wait_gone("the program ends once the drag is over", 60)
        print("exit code %d; %d of %d files installed" % (code, e2e.folders.installed_count(), len(e2e.pack.lines)))
        # Either the close came first and nothing was installed, or the run
        # had begun and went on to its end: never a run cut short.
        kept = [page.name for page in e2e.folders.pages if page.exists()]
        if code == 0:
            assert e2e.folders.differing(e2e.pack.lines) == [], "exit code 0: every file is installed"
            assert kept == [], "exit code 0: both pages are deleted"
        else:
            assert code == 1, "the exit code is 0 or 1"
            assert e2e.folders.present(e2e.pack.lines) == [], "exit code 1: nothing is installed"
            assert len(kept) == 2, "exit code 1: both pages are kept"
        return

    places = []
    while time.monotonic() < held.shown + 2 * START_TIMER_SECONDS or held.steps < 40:
        held.step()
        if held.steps % 10 == 0:
            places.append(form.place())
    # The drag began at the first step: the window is a pixel short of the
    # mouse's way (or at it, see dragging.NUDGE).
    at = wait_until("the window follows the mouse while the button is held",
                    lambda: ended_at(form, origin, (held.steps - 1, 0)), 10)
    print("window places while held: %s; then %s after %d steps" % (places, at, held.steps))
    assert len(set(places + [at])) >= 3, "it moves step by step, not in one jump at the end"
    assert e2e.folders.installed_count() == at_hold, "no file comes while the button is held"

    e2e.screen.release()
    driver.wait_run_done(e2e.probe, e2e.folders, 60)
    # The run comes after the drag's last move. A window seen a pixel short
    # above may have been a step behind the mouse, with the nudge.
    released = form.place()
    ends = dragged_to(origin, (held.steps - 1, 0))
    assert released in ends, "the window stays where the drag left it: %s, or %s with the nudge" % ends
    # Moving on without a button, after the run: a window still stuck to the
    # mouse would follow, and then not be where the next drag finds it.
    for i in range(1, 21):
        time.sleep(0.02)
        e2e.screen.move(held.x + 3 * i, held.y + 2 * i)
    assert_drags(e2e.screen, form, DISC, (-40, -25), released,
                 "a drag after the mouse moved on without a button")
    assert e2e.folders.differing(e2e.pack.lines) == [], "every file is installed"
    after_run = driver.listing(e2e.folders.quorvel)
    # A quiet period, not a wait: a second run would rewrite the files within
    # a timer period or two. A slow machine can only hide a second run here,
    # never fail a good program.
    def not_run_again():
        assert driver.listing(e2e.folders.quorvel) == after_run
    holds_for("the run happens once", not_run_again, 2 * START_TIMER_SECONDS)
    assert e2e.installer.alive(), "the installer keeps running"
    e2e.screen.screenshot(e2e.artifacts / "end.png")
