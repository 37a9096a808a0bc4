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
