"""The one wait of the tests, and the one quiet period."""

import time

import pytest


def wait_until(what, check, timeout, interval=0.02):
    """Calls check() in this process until it passes, and gives what it
    returned. It passes when it returns without an AssertionError and its
    value is not false; a check that only asserts returns None, which
    passes. Past timeout seconds the test fails, naming what never came
    with the check's last AssertionError (both sides shown) or the last
    value seen: a wait that times out is never a pass. Any other error of
    check ends the wait at once. A wait that needs Windows' view is handed
    to the probe, which waits by itself."""
    __tracebackhide__ = True
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = check()
        except AssertionError as failed:
            value, last = False, failed
        else:
            if value is None or value:
                return value
            last = None
        if time.monotonic() >= deadline:
            if last is not None:
                raise pytest.fail.Exception("%s: not within %g s: %s" % (what, timeout, last)) from last
            pytest.fail("%s: not within %g s (last seen: %r)" % (what, timeout, value))
        time.sleep(interval)


def holds_for(what, check, seconds, interval=0.1):
    """A quiet period: check(), which asserts, holds throughout the next
    seconds, called a few times a second and once more at the end. Its
    first AssertionError fails the test at once; any other error of check
    too. Only for what must NOT happen for a while: nothing shows that it
    will not come, so a slow machine can only hide a fault here, never fail
    a good program. Never a wait for something to come."""
    __tracebackhide__ = True
    end = time.monotonic() + seconds
    while True:
        last_look = time.monotonic() >= end
        try:
            value = check()
        except AssertionError as failed:
            raise pytest.fail.Exception("%s: %s" % (what, failed)) from failed
        if value is not None and not value:
            pytest.fail("%s: %r" % (what, value))
        if last_look:
            return
        time.sleep(min(interval, max(0.0, end - time.monotonic())))
