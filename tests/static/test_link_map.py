"""What the link put into the installer, from the linker's map beside the exe:
no library member the program keeps out on purpose, and its size beyond the
pack under its bound."""

import os

import pytest

import link_checks


@pytest.fixture(scope="module")
def link_map(exe_path):
    return link_checks.map_beside(exe_path)


@pytest.mark.parametrize("forbidden", link_checks.FORBIDDEN_MEMBERS, ids=lambda forbidden: forbidden.what)
def test_member_not_linked(link_map, forbidden):
    assert link_checks.linked(link_map, forbidden) == []


def test_size_beyond_pack_within_bound(exe_path, payload):
    assert link_checks.beyond_bound(os.path.getsize(exe_path), link_checks.pack_size(payload)) == []
