"""The window as a screen reader in another process reads it: while the run
is going, the title, the close button, the status and the moving counter
beside the native progress bar; after it, the finished texts. Every child
keeps its number across the two views, a hidden one listed as hidden.
Walking "next" from the first child and "previous" from the last meets the
children that show, in the listing's order; the walk reads the bar as a
progress bar with its value in percent."""

import re

import pytest

import driver
from waits import wait_until

TITLE = ("dialog", "Quorvel Tavrin Memories", "1", "-")
RUNNING_TEXTS = [
    ("pushbutton", "Close", "1", "-"),
    ("statictext", "Quorvel", "1", "-"),
    ("statictext", "Tavrin Memories", "1", "-"),
    ("statictext", "Extracting sounds and skins", "1", "-"),
]
READY = "Skins and Sound Effects are now ready for use!"
ONCE_PER_USER = "(This file must be run once per user)"
FINISHED_TEXTS = [
    ("pushbutton", "Close", "1", "-"),
    ("statictext", "Quorvel", "1", "-"),
    ("statictext", "Tavrin Memories", "1", "-"),
    ("statictext", "Finished!", "1", "-"),
    ("statictext", READY, "1", "-"),
]


def rows(text):
    return [tuple(line.split("\t")) for line in text.splitlines()]


def read_window(probe, artifacts, name):
    """The listing: the client area, then each child (role, name, visible,
    window class)."""
    text = probe("accessible", "TForm1")
    (artifacts / (name + ".txt")).write_text(text)
    return rows(text)


def read_walk(probe, artifacts, name):
    """The walk: (way, number, role, name, value) per step."""
    text = probe("walk", "TForm1")
    (artifacts / (name + ".txt")).write_text(text)
    return rows(text)


def steps(walk, way):
    return [step for step in walk if step[0] == way]


def showing(listing):
    """The numbers of the listed children that show."""
    return [number for number, row in enumerate(listing[1:], 1) if row[2] == "1"]


def assert_walk_agrees(walk, listing):
    """Next from the first child meets each listed child that shows, in
    order, previous from the last meets them in reverse."""
    assert [int(step[1]) for step in steps(walk, "next")] == showing(listing)
    assert [int(step[1]) for step in steps(walk, "previous")] == showing(listing)[::-1]


def number(text):
    return int(text) if re.fullmatch(r"\d+", text) else None


@pytest.mark.long_pack
def test_accessible(e2e):
    e2e.folders.make(e2e.wine)
    e2e.installer.start()
    driver.wait_form(e2e.probe, e2e.screen, 60)
    wait_until("the run starts", lambda: e2e.folders.installed_count() >= 1, 60)
    files = len(e2e.pack.lines)

    # --- while it runs
    running = read_window(e2e.probe, e2e.artifacts, "running")
    assert e2e.folders.installed_count() < files, "the run was still going when the window was read"
    assert running[0] == TITLE, "the window: a dialog named by its two title rows"
    assert running[1:5] == RUNNING_TEXTS, "while running, the readable texts and the close button, in reading order"
    assert running[5] == ("statictext", READY, "0", "-"), "while running, the finished text is listed hidden"
    role, count, visible, cls = running[6]
    listed = number(count)
    assert (role, visible, cls) == ("statictext", "1", "-"), "while running, the counter is read as a text"
    assert listed is not None and 1 <= listed <= files, "the counter is a number of files: %r" % count
    assert running[7] == ("statictext", ONCE_PER_USER, "0", "-"), "while running, the last text is listed hidden"
    assert running[8][2:] == ("1", "msctls_progress32"), "while running, the native progress bar follows, shown"
    assert len(running) == 9, "while running, nothing more is listed"

    walk = read_walk(e2e.probe, e2e.artifacts, "walk-running")
    assert e2e.folders.installed_count() < files, "the run was still going when the window was walked"
    assert_walk_agrees(walk, running)
    ahead = steps(walk, "next")
    assert [step[2:4] for step in ahead[:4]] == [row[:2] for row in running[1:5]], \
        "walking, the close button, the titles and the status read as listed"
    bar = ahead[5]
    percent = re.fullmatch(r"(\d+)%", bar[4])
    assert bar[2] == "progressbar" and percent and 0 <= int(percent[1]) <= 100, \
        "walking, the bar reads as a progress bar with its value in percent: %r" % (bar,)

    # The counter a reader hears moves with the run: the walk, made after the
    # listing, read it later. Only should no file have come between the two
    # does the probe read the window again until it does, as long as the run
    # lasts.
    walked = number(ahead[4][3])
    if walked is None or walked <= listed:
        text = e2e.probe("wait-number", "TForm1", 6, listed, 60, timeout=180,
                     what="the counter read moves on as files come (listed %d, walked %r)" % (listed, ahead[4][3]))
        (e2e.artifacts / "running-later.txt").write_text(text)
        walked = number(rows(text)[6][1])
    assert walked > listed

    # --- after it
    driver.wait_run_done(e2e.probe, e2e.folders, 150)
    finished = read_window(e2e.probe, e2e.artifacts, "finished")
    assert finished[:6] == [TITLE] + FINISHED_TEXTS, "after the run, the finished texts"
    assert finished[6] == ("statictext", str(files), "0", "-"), "the counter is listed hidden, at the last file"
    assert finished[7] == ("statictext", ONCE_PER_USER, "1", "-")
    assert finished[8][2:] == ("0", "msctls_progress32"), "the bar is listed hidden"
    assert len(finished) == 9, "after the run, nothing more is listed"
    # A reader that keeps a child's number (from an event, say) finds the
    # same child under it in both views; only the status and the counter
    # read otherwise.
    kept = [(row[0], row[1], row[3]) for number, row in enumerate(running) if number not in (4, 6)]
    assert [(row[0], row[1], row[3]) for number, row in enumerate(finished) if number not in (4, 6)] == kept
    walk = read_walk(e2e.probe, e2e.artifacts, "walk-finished")
    assert_walk_agrees(walk, finished)
    assert [step[2:4] for step in steps(walk, "next")] == [row[:2] for row in finished[1:] if row[2] == "1"], \
        "walking after the run, each child that shows reads as listed"
    assert e2e.installer.alive(), "the installer keeps running while it is read"
