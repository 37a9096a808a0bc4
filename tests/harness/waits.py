"""The one wait of the end-to-end tests."""

import time

import pytest


def wait_until(what, condition, timeout, interval=0.02):
    """Polls condition() in this process until it gives a true value, and
    gives that value. Past timeout seconds the test fails, naming what never
    came and the last value seen: a wait that times out is never a pass.
    A wait that needs Windows' view is handed to the probe, which waits by
    itself."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            pytest.fail("%s: not within %g s (last seen: %r)" % (what, timeout, value))
        time.sleep(interval)


class Seen(tuple):
    """A value seen (a colour, a place), true when it is the one wanted: a
    condition for wait_until whose timeout then shows both."""

    def __new__(cls, seen, wanted):
        value = super().__new__(cls, seen)
        value.wanted = tuple(wanted)
        return value

    def __bool__(self):
        return tuple(self) == self.wanted

    def __repr__(self):
        return "%s (want %s)" % (tuple(self), self.wanted)
