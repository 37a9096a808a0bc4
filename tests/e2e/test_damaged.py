"""An installer whose file is damaged says so and installs nothing."""

import pathlib

import driver
from flip_pack_byte import damaged_copy


def test_damaged(e2e):
    """A copy with one bit flipped inside a pack item."""
    damaged = e2e.wine.folder / pathlib.Path(e2e.installer_exe).name
    damaged_copy(e2e.installer_exe, e2e.pack.folder, damaged)
    assert damaged.read_bytes() != pathlib.Path(e2e.installer_exe).read_bytes(), "the copy differs"
    e2e.wine.give(damaged)
    e2e.installer.exe = damaged
    driver.assert_refused_as_damaged(e2e)
