"""Drags of the installer's window as a person makes them, through XTEST,
judged by the window's place as X has it (read in this process)."""

from waits import wait_until

# The disc, in window coordinates at 96 pixels per inch: a press there and a
# move drag the window.
DISC = (60, 180)


def plus(point, offset):
    return (point[0] + offset[0], point[1] + offset[1])


STEPS = 5


def drag(screen, start, offset, button=1, keys=()):
    """Presses at the screen point start, moves by offset in steps and
    releases, holding keys. The program's drag begins at the first move it
    reads with the button down and follows the mouse from there; Wine joins
    moves that it has not read yet into one. So the first move is a pixel on
    its own, a key that does nothing ends it, and a window that is dragged
    moves by offset (a pixel more, see NUDGE)."""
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


# The one-pixel nudge: on a busy machine the program may read a drag's first
# move, the pixel on its own (see drag), only joined with the next. The drag
# then starts at the press, and the window is a pixel further from that
# pixel on, to the drag's end.
NUDGE = (1, 0)


def dragged_to(since, moved):
    """Where a window dragged from since is once the mouse has moved by
    moved from the drag's first pixel: there, or a pixel further."""
    there = plus(since, moved)
    return (there, plus(there, NUDGE))


def way_of(since, offset):
    """Every place a window dragged from since by offset (see drag) may be
    seen at on its way, the nudge's first pixel included; since itself is no
    move."""
    places = [place for i in range(STEPS + 1)
              for place in dragged_to(since, (offset[0] * i // STEPS, offset[1] * i // STEPS))]
    return [place for place in places if place != since]


def moved_from(form, place):
    """The window's place, which must not be place."""
    now = form.place()
    assert now != place, "the window is still at its place"
    return now


def assert_drags(screen, form, point, offset, since, what, keys=()):
    """A drag from the window point that must move the window from since,
    where it was left, by offset (or a pixel more, see NUDGE); gives where
    it stopped. A move that came late from what was done before shows as
    the window not at since when this drag begins, or not on the way from
    since to its end."""
    now = form.place()
    assert now == since, "%s: the window is at %s, not where it was left: %s" % (what, now, since)
    drag(screen, plus(since, point), offset, keys=keys)
    # A move left over from before is off by far more than the nudge.
    way = way_of(since, offset)
    first = wait_until("%s: the window moves" % what, lambda: moved_from(form, since), 10)
    assert first in way, "%s: the window's first move seen, to %s, is not on the way from %s by %s" % (
        what, first, since, offset)
    return wait_until("%s: the window moves by the drag" % what, lambda: ended_at(form, since, offset), 10)


def ended_at(form, since, moved):
    """The window's place, which must be where a drag from since by moved
    ends (see dragged_to)."""
    place = form.place()
    assert place in dragged_to(since, moved), "the window is where the drag ends, or a pixel further"
    return place
