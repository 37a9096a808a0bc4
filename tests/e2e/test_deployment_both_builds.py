"""The 64-bit lane's installer beside the 32-bit lane's (only in the x64
lane): a registration one build makes, the other removes."""

import os
import shutil

import pytest

import driver
from all_accounts import Machine
from driver import run_watched
from pe_machine import is_32_bit


@pytest.fixture
def x86_installer(required, e2e):
    """The 32-bit build, copied into the run, beside this lane's own."""
    assert not is_32_bit(e2e.installer_exe), "the 64-bit lane's installer is the one under test"
    path = required("x86_installer")
    if not os.path.isfile(path):
        pytest.fail("the 32-bit build is needed: no %s (bash scripts/build.sh x86 makes it)" % path)
    folder = e2e.wine.folder / "x86"
    folder.mkdir()
    copy = folder / os.path.basename(path)
    shutil.copy(path, copy)
    e2e.wine.give(folder, copy)
    return copy


@pytest.mark.parametrize("registers, removes", [("x64", "x86"), ("x86", "x64")])
def test_deployment_removes_the_other_builds_registration(e2e, x86_installer, registers, removes):
    """A registration that one build made, with its copy in its program
    files folder (the 32-bit build's in Program Files (x86)), is removed
    whole by the other build: the key in either view, the copy and its
    folders."""
    builds = {"x64": e2e.installer_exe, "x86": x86_installer}
    registering = driver.Installer(e2e.wine, builds[registers], e2e.artifacts / registers)
    removing = driver.Installer(e2e.wine, builds[removes], e2e.artifacts / removes)
    for scratch in (e2e.artifacts / registers, e2e.artifacts / removes):
        scratch.mkdir()
    registered = Machine(e2e.wine, builds[registers], e2e.artifacts)
    other = Machine(e2e.wine, builds[removes], e2e.artifacts)
    assert registered.folder != other.folder, "the two builds put their copies in different folders"
    assert run_watched(e2e, "/ALLUSERS", "/S", elevated=True, installer=registering) == 0
    assert registered.registration(64) == registered.expected_registration()
    assert run_watched(e2e, "/ALLUSERS", "/REMOVE", "/S", elevated=True, installer=removing) == 0
    registered.assert_nothing_left()
    other.assert_nothing_left()
