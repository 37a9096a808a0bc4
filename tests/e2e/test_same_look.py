"""The 32-bit installer in a 32-bit prefix looks exactly like the 64-bit one
in a 64-bit prefix, pixel for pixel, the whole screen: in the finished view,
and stopped on an error with the error box over the in-progress view. Each
build runs in a fresh prefix and display of its own; the 64-bit screenshot
is taken first and is then the picture the 32-bit run must show."""

import pathlib
import shutil

import pytest
from PIL import ImageChops

import driver
import probe_client
import screen as screen_module
import wine as wine_module
from views import POLL_SECONDS, wait_finished_view
from waits import wait_until


def shoot(view, run, screen, probe, pack, installer, folder, reference=None):
    """Runs the installer to the view and gives its screenshot. Without a
    reference: the view as it must look, not merely a screen that has stopped
    changing; with one: the screen once it shows the reference exactly."""
    folder.mkdir(parents=True, exist_ok=True)
    folders = driver.Folders(run.appdata, pack)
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
def test_look_same_as_x64(view, required, x64_installer, wine, screen, probe, pack, installer,
                          installer_exe, artifacts):
    assert wine.env["WINEARCH"] == "win64", "the reference runs in a 64-bit prefix"
    installer.exe = wine.folder / pathlib.Path(x64_installer).name
    shutil.copy(x64_installer, installer.exe)
    wine.give(installer.exe)
    reference = shoot(view, wine, screen, probe, pack, installer, artifacts / "x64")
    installer.stop()

    x86 = artifacts / "x86"
    x86.mkdir()
    with wine_module.run("win32", log=x86 / "harness.log") as run:
        screen32 = screen_module.Screen(run.display)
        installer32 = driver.Installer(run, installer_exe, x86)
        try:
            probe32 = probe_client.Probe(run, required("lane_probe"), x86)
            shoot(view, run, screen32, probe32, pack, installer32, x86, reference)
        finally:
            installer32.stop()
            screen32.close()
