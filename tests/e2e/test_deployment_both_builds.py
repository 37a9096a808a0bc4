"""The 64-bit lane's installer beside the 32-bit lane's (only in the x64
lane): a registration one build makes, the other removes."""

import os
import shutil

import pytest

import driver
from all_accounts import Machine, is_32_bit
from driver import run_watched


@pytest.fixture
def x86_installer(required, wine, installer_exe):
    """The 32-bit build, copied into the run, beside this lane's own."""
    assert not is_32_bit(installer_exe), "the 64-bit lane's installer is the one under test"
    path = required("x86_installer")
    if not os.path.isfile(path):
        pytest.fail("the 32-bit build is needed: no %s (bash scripts/build.sh x86 makes it)" % path)
    folder = wine.folder / "x86"
    folder.mkdir()
    copy = folder / os.path.basename(path)
    shutil.copy(path, copy)
    wine.give(folder, copy)
    return copy


@pytest.mark.parametrize("registers, removes", [("x64", "x86"), ("x86", "x64")])
def test_deployment_removes_the_other_builds_registration(wine, probe, artifacts, installer_exe, x86_installer,
                                                          registers, removes):
    """A registration that one build made, with its copy in its program
    files folder (the 32-bit build's in Program Files (x86)), is removed
    whole by the other build: the key in either view, the copy and its
    folders."""
    builds = {"x64": installer_exe, "x86": x86_installer}
    registering = driver.Installer(wine, builds[registers], artifacts / registers)
    removing = driver.Installer(wine, builds[removes], artifacts / removes)
    for scratch in (artifacts / registers, artifacts / removes):
        scratch.mkdir()
    registered = Machine(wine, builds[registers], artifacts)
    other = Machine(wine, builds[removes], artifacts)
    assert registered.folder != other.folder, "the two builds put their copies in different folders"
    assert run_watched(registering, probe, wine, "/ALLUSERS", "/S", elevated=True) == 0
    assert registered.registration(64) == registered.expected_registration()
    assert run_watched(removing, probe, wine, "/ALLUSERS", "/REMOVE", "/S", elevated=True) == 0
    registered.assert_nothing_left()
    other.assert_nothing_left()
