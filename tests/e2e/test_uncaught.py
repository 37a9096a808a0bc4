"""A program that stops on an error nothing catches (uncaught.cpp), through
the installer's own terminate handler: the standard error box under the
program's title while the process waits, and exit code 3 once OK is
pressed; set up for /S, nothing shows and it ends with exit code 3 at once.
Either way its log ends as every run's does. The program is staged as the
installer is and starts in its place (make_e2e's exe), as the Wine
account."""

import pytest

import driver
from driver import LOG, log_lines
from screen import MapWatch

TEXT = "The installer met an unexpected error and has stopped."
ENDED = ["error: " + TEXT, "end: exit code 3 (stopped on an unexpected error)"]


@pytest.mark.parametrize("how", ["thrown", "window"])
def test_uncaught(make_e2e, required, how):
    """Out of main, and out of a step a window's timer runs."""
    e2e = make_e2e(exe=required("uncaught"))
    uncaught = e2e.installer
    uncaught.start(how, "/LOG=" + LOG)
    e2e.probe("wait-window", "#32770", 60)
    driver.assert_stopped_with_box(uncaught, e2e.probe, TEXT, 3)
    if how == "window":
        # Its window procedure runs no more while the box shows.
        assert "reentered" not in uncaught.log.read_text(errors="replace")
    assert log_lines(e2e.log_file) == ENDED


def test_uncaught_silent(make_e2e, required):
    e2e = make_e2e(exe=required("uncaught"))
    uncaught = e2e.installer
    with MapWatch(e2e.wine.display) as watch:
        uncaught.start("silent", "/LOG=" + LOG)
        code = uncaught.wait_gone("the program ends by itself", 60)
        driver.assert_no_window_showed(watch, e2e.probe)
    assert code == 3
    assert log_lines(e2e.log_file) == ENDED
