"""A REG_DWORD set in a registry file as Wine writes it."""

import pytest

import registry

KEY = r"[Control Panel\\Desktop]"
FILE = (r'WINE REGISTRY Version 2' '\n\n'
        r'[Control Panel\\Colors] 1702389450' '\n' '#time=1d' '\n' '"Window"="255 255 255"' '\n\n'
        r'[Control Panel\\Desktop] 1702389450' '\n' '#time=1d' '\n' '"DragFullWindows"="0"' '\n'
        '"LogPixels"=dword:00000060\n' '"WheelScrollLines"="3"' '\n\n'
        r'[Control Panel\\Desktop\\WindowMetrics] 1702389450' '\n' '#time=1d' '\n' '"Shell Icon Size"="32"' '\n')


def split(text, key):
    """The values of key, and every other line of the file."""
    values, others, inside = [], [], False
    for line in text.splitlines():
        if line.startswith("["):
            inside = line.startswith(key + " ") or line == key
        if inside and line.startswith('"'):
            values.append(line)
        else:
            others.append(line)
    return values, others


@pytest.mark.parametrize("text, key, expected", [
    pytest.param(FILE, KEY, ['"LogPixels"=dword:00000090', '"DragFullWindows"="0"', '"WheelScrollLines"="3"'],
                 id="replaced"),
    pytest.param(FILE.replace('"LogPixels"=dword:00000060\n', ""), KEY,
                 ['"LogPixels"=dword:00000090', '"DragFullWindows"="0"', '"WheelScrollLines"="3"'], id="added"),
    pytest.param(FILE, r"[Control Panel\\Desktop\\WindowMetrics]", ['"LogPixels"=dword:00000090', '"Shell Icon Size"="32"'],
                 id="last-key"),
    pytest.param("[Empty] 1\n#time=1\n", "[Empty]", ['"LogPixels"=dword:00000090'], id="key-without-values"),
])
def test_set_dword(text, key, expected):
    changed = registry.set_dword(text, key, "LogPixels", 144)
    values, others = split(changed, key)
    assert values == expected
    assert others == split(text, key)[1], "nothing else changes"


def test_a_key_the_file_lacks_is_an_error():
    with pytest.raises(ValueError, match="no key"):
        registry.set_dword(FILE, r"[Control Panel\\Mouse]", "LogPixels", 144)


@pytest.mark.parametrize("control_set", ["CurrentControlSet", "ControlSet001"], ids=["wine8", "wine10"])
def test_the_density_goes_where_each_wine_keeps_it(tmp_path, control_set):
    profile = r"[System\\%s\\Hardware Profiles\\Current\\Software\\Fonts]" % control_set
    (tmp_path / "user.reg").write_text(FILE, "latin-1")
    (tmp_path / "system.reg").write_text("WINE REGISTRY Version 2\n\n%s 1702389450\n#time=1d\n"
                                         '"LogPixels"=dword:00000060\n' % profile, "latin-1")
    registry.set_dpi(tmp_path, 144)
    assert split((tmp_path / "user.reg").read_text("latin-1"), KEY)[0][0] == '"LogPixels"=dword:00000090'
    assert split((tmp_path / "system.reg").read_text("latin-1"), profile)[0] == ['"LogPixels"=dword:00000090']


def test_a_prefix_without_the_profile_key_is_an_error(tmp_path):
    (tmp_path / "user.reg").write_text(FILE, "latin-1")
    (tmp_path / "system.reg").write_text("WINE REGISTRY Version 2\n", "latin-1")
    with pytest.raises(ValueError, match="ControlSet001"):
        registry.set_dpi(tmp_path, 144)
