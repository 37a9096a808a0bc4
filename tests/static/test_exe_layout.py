"""The built installer exe as stored: PE headers, imports and the resource
table, compared with the payload it was built from."""

import pytest

import exe_checks


@pytest.mark.parametrize("check", exe_checks.EXE_CHECKS, ids=exe_checks.check_id)
def test_exe_layout(build, check):
    check(build)


def test_pack_item(build, pack_item):
    exe_checks.check_pack_item(build, pack_item)
