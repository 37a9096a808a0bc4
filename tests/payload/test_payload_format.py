"""The payload the installer is built with has the formats and content it
must have: every check of payload_checks on every skin, clip, the icon and
the logo."""

import pytest

from payload_checks import (CLIP_CHECKS, ICON_CHECKS, LOGO_CHECKS, PAYLOAD_CHECKS, SKIN_CHECKS,
                            SKIN_LINES, SOUND_LINES)


def by_name(check):
    return check.__name__


@pytest.mark.parametrize("check", PAYLOAD_CHECKS, ids=by_name)
def test_manifest_and_pack(payload, check):
    check(payload)


@pytest.mark.parametrize("check", SKIN_CHECKS, ids=by_name)
@pytest.mark.parametrize("line", SKIN_LINES)
def test_skin(payload, line, check):
    check(payload, line)


@pytest.mark.parametrize("check", CLIP_CHECKS, ids=by_name)
@pytest.mark.parametrize("number", list(SOUND_LINES), ids="line{}".format)
def test_clip(payload, number, check):
    check(payload, number)


@pytest.mark.parametrize("check", ICON_CHECKS + LOGO_CHECKS, ids=by_name)
def test_icon_and_logo(payload, check):
    check(payload)
