"""The window's two views as pixels of one screenshot: the running view
(the progress bar and the file counter) and the finished view."""

import operator

from screen import dark_pixels, light_pixels, shifted
from waits import wait_until

# The window's side at 96 pixels per inch.
SIDE = 360
# How often a wait looks at the window: a few times a second, which a busy
# machine bears and a view that stays for good is seen at.
POLL_SECONDS = 0.1
# Window-relative rectangles (left, top, width, height) of the controls the
# two views differ in.
FINISHED_ROW = (65, 155, 229, 14)   # "Skins and Sound Effects are now ready for use!"
BAR = (65, 174, 229, 17)            # the progress bar
COUNTER = (300, 174, 21, 13)        # the file counter
STATUS_LEFT = (101, 136, 40, 13)    # beyond "Finished!" on its left
STATUS_RIGHT = (215, 136, 39, 13)   # and on its right
STATUS_MIDDLE = (141, 136, 74, 13)  # "Finished!"
EVERY_USER = (84, 174, 173, 13)     # "(This file must be run once per user)"

# What a view wants: (name, rectangle, pixel kind, comparison, number).
RUNNING = [
    ("progress bar's trough", BAR, light_pixels, ">", 1000),
    ("counter", COUNTER, dark_pixels, ">", 5),
]
NOT_FINISHED = [
    ("ready line", FINISHED_ROW, dark_pixels, "==", 0),
]
FINISHED = [
    ("ready line", FINISHED_ROW, dark_pixels, ">", 200),
    ("progress bar's trough", BAR, light_pixels, "==", 0),
    ("counter", COUNTER, dark_pixels, "==", 0),
    ("left of the status", STATUS_LEFT, dark_pixels, "==", 0),
    ("right of the status", STATUS_RIGHT, dark_pixels, "==", 0),
    ("status \"Finished!\"", STATUS_MIDDLE, dark_pixels, ">", 40),
    ("per-user note", EVERY_USER, dark_pixels, ">", 150),
]
_COMPARE = {">": operator.gt, "==": operator.eq, "<": operator.lt}


def assert_view(image, origin, wants, what):
    """The image of the window at origin shows what wants: every count as
    wanted; a count that is not is named beside what was wanted."""
    misses = []
    for name, rect, kind, op, number in wants:
        count = kind(image, shifted(rect, origin))
        if not _COMPARE[op](count, number):
            misses.append("%s: %d %s pixels (want %s %d)" % (
                name, count, "dark" if kind is dark_pixels else "light", op, number))
    assert misses == [], what


def wait_grabbed(screen, box, check, what, timeout, keep=None):
    """Waits until check(image of the screen's box), which asserts, passes;
    gives that image. Each look grabs only that box, with no file written;
    the last image is saved to keep, a wait that fails included."""
    last = []

    def look():
        last[:] = [screen.grab(box)]
        check(last[0])
    try:
        wait_until(what, look, timeout, interval=POLL_SECONDS)
        return last[0]
    finally:
        if keep is not None and last:
            last[0].save(keep)


def wait_view(screen, origin, wants, what, timeout, keep=None):
    """Waits until the window at origin shows what wants; gives the image of
    the window's square alone (its own origin (0, 0))."""
    box = (origin[0], origin[1], origin[0] + SIDE, origin[1] + SIDE)
    return wait_grabbed(screen, box, lambda image: assert_view(image, (0, 0), wants, "the counts not as wanted"),
                        what, timeout, keep)


def wait_finished_view(screen, origin, timeout=10):
    """A screenshot of the whole screen once the window shows the finished
    view; fails the test, naming what is not as wanted, when it does not
    within timeout."""
    wait_view(screen, origin, FINISHED, "the finished view shows", timeout)
    shot = screen.screenshot()
    # The finished view stays: the whole screen's shot shows it too.
    assert_view(shot, origin, FINISHED, "the finished view, in the screenshot after it showed")
    return shot
