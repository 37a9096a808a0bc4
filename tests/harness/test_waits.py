"""The one wait and the one quiet period: a wait ends when its check
passes, and one that times out fails with the check's last word; a quiet
period fails as soon as its check does, and an observer that breaks is
never a pass."""

import itertools
import time

import pytest

from waits import holds_for, wait_until


def passing_on(call, check):
    """A check that fails with its own assert until its call-th call, then
    gives what check(n) gives."""
    calls = itertools.count(1)

    def counted():
        n = next(calls)
        assert n >= call, "call %d of %d" % (n, call)
        return check(n)
    return counted


@pytest.mark.parametrize("check, gives", [
    # A check that only asserts passes with None.
    pytest.param(passing_on(3, lambda n: None), None, id="asserts-then-passes"),
    pytest.param(passing_on(1, lambda n: n >= 3 and ["found"]), ["found"], id="false-then-a-value"),
    pytest.param(passing_on(2, lambda n: n), 2, id="asserts-then-a-value"),
])
def test_wait_until_gives_what_the_check_gave(check, gives):
    assert wait_until("the value", check, 5, interval=0) == gives


def never_true():
    return 0


def never_passes():
    seen = 41
    assert seen == 42, "the answer"


@pytest.mark.parametrize("check, said", [
    # The check's own assert, rewritten by pytest: both sides show.
    pytest.param(never_passes, "the thing: not within 0.2 s: the answer\nassert 41 == 42", id="asserting"),
    pytest.param(never_true, "the thing: not within 0.2 s (last seen: 0)", id="false"),
])
def test_wait_until_that_times_out_fails_saying_why(check, said):
    started = time.monotonic()
    with pytest.raises(pytest.fail.Exception) as failed:
        wait_until("the thing", check, 0.2)
    assert str(failed.value) == said
    assert time.monotonic() - started >= 0.2, "it waited the whole time"


def broken():
    raise OSError("the observer broke")


@pytest.mark.parametrize("helper", [wait_until, holds_for], ids=["wait_until", "holds_for"])
def test_an_observer_that_breaks_ends_it_at_once(helper):
    started = time.monotonic()
    with pytest.raises(OSError, match="the observer broke"):
        helper("the thing", broken, 5)
    assert time.monotonic() - started < 1


def test_holds_for_looks_throughout_and_at_the_end():
    looked = []
    started = time.monotonic()
    holds_for("nothing", lambda: looked.append(time.monotonic() - started), 0.3, interval=0.05)
    assert len(looked) >= 4, "it looks a few times: %s" % looked
    assert looked[-1] >= 0.3, "its last look is at the period's end: %s" % looked


def test_holds_for_fails_when_its_check_gives_false():
    calls = itertools.count(1)
    with pytest.raises(pytest.fail.Exception) as failed:
        holds_for("nothing is written", lambda: next(calls) < 3, 5, interval=0)
    assert str(failed.value) == "nothing is written: False"


def test_holds_for_fails_at_the_first_assert_that_fails():
    calls = itertools.count(1)

    def second_fails():
        n = next(calls)
        assert n < 2, "written again"
    started = time.monotonic()
    with pytest.raises(pytest.fail.Exception) as failed:
        holds_for("after the switches", second_fails, 5, interval=0.01)
    assert time.monotonic() - started < 1, "it fails at once, not at the period's end"
    assert str(failed.value) == "after the switches: written again\nassert 2 < 2"
