"""The installer left alone: its windows are as the task bar and the user
expect, the install run starts by itself about a second after the window
shows, installs in manifest order and does not start again."""

import time

import driver
from views import POLL_SECONDS
from waits import holds_for, wait_until

# The start timer's period, and the run's pause after each file.
START_TIMER_SECONDS = 1.0
PAUSE_SECONDS = 0.1
BLACK, GREY, YELLOW = (0, 0, 0), (105, 106, 103), (233, 211, 23)
# Window points: the corners the round shape cuts away, the form's grey ring
# and the yellow circle.
CORNERS = [(5, 5), (354, 5), (5, 354), (354, 354)]
RING = (10, 180)
CIRCLE = (60, 180)



def test_start(e2e):
    # The pages mark the end of the run: they go after the last file.
    e2e.folders.make(e2e.wine)
    e2e.installer.start()
    wait_until("the installer's window shows", lambda: e2e.screen.shows("Form1"), 60)
    print("window shown %d ms after the start" % ((time.time() - e2e.installer.started) * 1000))

    # --- the run starts by itself ---
    wait_until("a first file is installed without any user action", e2e.folders.installed_count, 30)
    first = e2e.folders.target(e2e.pack.lines[0])
    assert first.exists(), "the run copies the manifest's first line first"
    # The timer's period starts with the window, after the process: the
    # first file is written a second or more after the process started,
    # however slow the machine (a busy one only makes it later). An upper
    # bound would only measure the machine.
    delay = first.stat().st_mtime - e2e.installer.started
    print("first file written %d ms after the process started" % (delay * 1000))
    assert delay >= START_TIMER_SECONDS, "the run waits for the start timer's second"

    # X may map the window before its first paint reaches the screen.
    left, top = driver.FORM_RECT[:2]
    shot = e2e.artifacts / "installing.png"

    # Each look reads the one pixel; the screenshot, once it is yellow.
    circle = (left + CIRCLE[0], top + CIRCLE[1])

    def circle_painted():
        assert e2e.screen.grab((*circle, circle[0] + 1, circle[1] + 1)).getpixel((0, 0)) == YELLOW
    wait_until("the yellow circle is painted", circle_painted, 10, interval=POLL_SECONDS)
    image = e2e.screen.screenshot(shot)

    # --- the windows ---
    windows = e2e.probe.windows()
    (e2e.artifacts / "windows.txt").write_text("".join("%s\n" % (w,) for w in windows))
    forms = [w for w in windows if w.cls == "TForm1"]
    apps = [w for w in windows if w.cls == "TApplication"]
    assert (len(forms), len(apps)) == (1, 1), "one TForm1 and one TApplication window"
    form, app = forms[0], apps[0]
    assert form.text == "Form1"
    assert form.owner == "TApplication"
    assert form.rect == driver.FORM_RECT, "360x360 and centred on the screen"
    assert (form.visible, form.enabled) == (True, True)
    assert app.text == driver.CAPTION, "the TApplication window carries the title"
    assert app.owner == "-"
    assert (app.rect[0], app.rect[1]) == (app.rect[2], app.rect[3]), "the TApplication window has zero size"

    # Round and borderless: the corners show the (black) root window; inside,
    # the form's grey ring and the yellow circle.
    def at(point):
        return image.getpixel((left + point[0], top + point[1]))
    assert [at(corner) for corner in CORNERS] == [BLACK] * 4, "the window's corners are cut away"
    assert at(RING) == GREY, "the form's grey shows between the window's edge and the circle"
    assert at(CIRCLE) == YELLOW

    # --- the run ends and is not repeated ---
    driver.wait_run_done(e2e.probe, e2e.folders, 30)
    after_run = driver.listing(e2e.folders.quorvel)
    # Manifest order, with the run's pause after each file (a lower bound
    # only: a busy machine makes gaps longer).
    times = [e2e.folders.target(line).stat().st_mtime_ns for line in e2e.pack.lines]
    out_of_order = [line for line, t, before in zip(e2e.pack.lines[1:], times[1:], times) if t < before]
    assert out_of_order == [], "files are written in manifest order"
    short_gaps = [line for line, t, before in zip(e2e.pack.lines[1:], times[1:], times)
                  if t - before < (PAUSE_SECONDS - 0.01) * 1e9]
    assert short_gaps == [], "each file comes at least 90 ms after the one before"
    # Three more timer periods: a second run would rewrite the first file.
    # Nothing shows that a run will not come, so this is a quiet period, not
    # a wait. A slow machine can only make it too short to see a second run
    # (hiding a fault), never fail a good program: that one writes nothing
    # after its finished view, however late we look.
    def nothing_rewritten():
        assert driver.listing(e2e.folders.quorvel) == after_run
    holds_for("no second run rewrites anything", nothing_rewritten, 3 * START_TIMER_SECONDS)
    assert e2e.installer.alive(), "the installer keeps running after the run"
