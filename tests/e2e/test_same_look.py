"""The 32-bit installer in a 32-bit prefix looks exactly like the 64-bit one
in a 64-bit prefix, pixel for pixel, the whole screen: in the finished view,
and stopped on an error with the error box over the in-progress view. Each
build runs in a fresh prefix and display of its own (the 32-bit one from
make_e2e, with the probe of its bitness); the 64-bit screenshot is taken
first and is then the picture the 32-bit run must show."""

import pathlib
import shutil

import pytest
from PIL import ImageChops

import driver
from views import POLL_SECONDS, wait_finished_view
from waits import wait_until


def shoot(view, e2e, probe, folder, reference=None):
    """Runs the run's installer to the view and gives its screenshot.
    Without a reference: the view as it must look, not merely a screen that
    has stopped changing; with one: the screen once it shows the reference
    exactly."""
    folder.mkdir(parents=True, exist_ok=True)
    run, screen, folders, installer = e2e.wine, e2e.screen, e2e.folders, e2e.installer
    if view == "finished":
        folders.make(run)
    else:
        # The skins folder's name is taken by a file: the run stops at its
        # first line with the box.
        folders.quorvel.mkdir(parents=True)
        folders.skins.write_bytes(b"")
        run.give(folders.quorvel)
    installer.start()
    driver.wait_form(probe, screen, 60)
    origin = driver.form_origin(probe)
    if view == "finished":
        driver.wait_run_done(probe, folders, 60)
    else:
        probe("box-painted", driver.CAPTION, 60)

    if reference is None and view == "finished":
        shot = wait_finished_view(screen, origin)
    elif reference is None:
        shot = screen.screenshot()
    else:
        assert reference.size == screen.screenshot().size, "both screens are the same size"
        last = []

        def same():
            shot = screen.screenshot()
            difference = ImageChops.difference(shot, reference)
            last[:] = [shot, difference]
            box = difference.getbbox()
            assert box is None, "%d pixels differ, within %s" % (
                sum(1 for pixel in difference.getdata() if pixel != (0, 0, 0)), box)
            return shot
        try:
            shot = wait_until("the %s view is the same on x86 and x64" % view, same, 20, interval=POLL_SECONDS)
        finally:
            if last and last[1].getbbox() is not None:
                last[0].save(folder / (view + ".png"))
                last[1].point(lambda v: 255 if v else 0).save(folder.parent / "difference.png")
    shot.save(folder / (view + ".png"))
    return shot


@pytest.fixture
def x64_installer(required):
    path = required("x64_installer")
    assert pathlib.Path(path).is_file(), "the 64-bit installer is built: no %s" % path
    return path


@pytest.mark.parametrize("view", ["finished", "stopped"])
def test_look_same_as_x64(view, x64_installer, e2e, make_e2e):
    assert e2e.wine.env["WINEARCH"] == "win64", "the reference runs in a 64-bit prefix"
    e2e.installer.exe = e2e.wine.folder / pathlib.Path(x64_installer).name
    shutil.copy(x64_installer, e2e.installer.exe)
    e2e.wine.give(e2e.installer.exe)
    reference = shoot(view, e2e, e2e.probe, e2e.artifacts / "x64")
    e2e.installer.stop()

    x86 = e2e.artifacts / "x86"
    x86.mkdir()
    run32 = make_e2e(kind="win32", artifacts=x86)
    shoot(view, run32, run32.lane_probe, x86, reference)
