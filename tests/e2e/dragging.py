"""Drags of the installer's window as a person makes them, through XTEST,
judged by the window's place as X has it (read in this process)."""

from Xlib import error as xerror

import driver
from waits import Seen, wait_until

# The disc, in window coordinates at 96 pixels per inch: a press there and a
# move drag the window.
DISC = (60, 180)


def form_shown(screen, timeout=60):
    """The installer's window, once X shows it."""
    found = wait_until("the installer's window shows", lambda: screen.mapped("Form1"), timeout)
    return screen.window(found[0].id)


def box_shown(screen):
    """X shows the installer's message box. (Wine's window for the
    application has the same name, but no size.)"""
    for window in screen.mapped(driver.CAPTION):
        try:
            if window.get_geometry().width > 100:
                return True
        except xerror.XError:
            pass  # closed since
    return False


def plus(point, offset):
    return (point[0] + offset[0], point[1] + offset[1])


STEPS = 5


def drag(screen, start, offset, button=1, keys=()):
    """Presses at the screen point start, moves by offset in steps and
    releases, holding keys. The program's drag begins at the first move it
    reads with the button down and follows the mouse from there; Wine joins
    moves that it has not read yet into one. So the first move is a pixel on
    its own, a key that does nothing ends it, and a window that is dragged
    moves by offset (a pixel more when the program reads that pixel only
    joined with the next)."""
    for key in keys:
        screen.key_down(key)
    screen.move(*start)
    screen.press(button)
    begin = plus(start, (1, 0))
    screen.move(*begin)
    screen.key("Shift_R")
    for i in range(1, STEPS + 1):
        screen.move(begin[0] + offset[0] * i // STEPS, begin[1] + offset[1] * i // STEPS)
    screen.release(button)
    for key in reversed(keys):
        screen.key_up(key)


def moved_from(form, place):
    """The window's place when it is not at place, else None."""
    now = form.place()
    return now if now != place else None


def assert_drags(screen, form, point, offset, since, what, keys=()):
    """A drag from the window point that must move the window from since,
    where it was left, by offset (or a pixel more, see drag); gives where it
    stopped. A move that came late from what was done before shows as the
    window not at since when this drag begins, or not on the way from since
    to its end."""
    # An assert here is not rewritten by pytest: its message gives both sides.
    now = form.place()
    assert now == since, "%s: the window is at %s, not where it was left: %s" % (what, now, since)
    end = plus(since, offset)
    drag(screen, plus(since, point), offset, keys=keys)
    # The way: the place after each of the drag's moves. On a busy machine
    # the program may read its first move, the pixel on its own, only joined
    # with the next: the drag then starts at the press and the window ends a
    # pixel further. A move left over from before is off by far more.
    way = [plus(since, (offset[0] * i // STEPS + nudge, offset[1] * i // STEPS))
           for nudge in (0, 1) for i in range(1, STEPS + 1)]
    first = wait_until("%s: the window moves" % what, lambda: moved_from(form, since), 10)
    assert first in way, "%s: the window's first move seen, to %s, is not on the way from %s to %s" % (
        what, first, since, end)
    ends = (end, plus(end, (1, 0)))
    return wait_until("%s: the window moves by the drag" % what, lambda: ended_at(form, ends), 10)


def ended_at(form, ends):
    """The window's place when it is one of ends; else what was seen, false,
    which a wait that runs out shows beside the first end."""
    place = form.place()
    return place if place in ends else Seen(place, ends[0])
