"""An installer whose file is damaged says so and installs nothing."""

import pathlib

import driver
from flip_pack_byte import damaged_copy


def test_damaged(wine, screen, probe, pack, folders, installer, installer_exe, artifacts):
    """A copy with one bit flipped inside a pack item."""
    damaged = wine.folder / pathlib.Path(installer_exe).name
    damaged_copy(installer_exe, pack.folder, damaged)
    assert damaged.read_bytes() != pathlib.Path(installer_exe).read_bytes(), "the copy differs"
    wine.give(damaged)
    installer.exe = damaged
    driver.assert_refused_as_damaged(wine, screen, probe, installer, folders, artifacts)
