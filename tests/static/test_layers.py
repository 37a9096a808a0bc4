"""The layers of src/ hold: nothing includes a header of a layer above it.
Made-up trees show each kind of crossing is caught."""

import pathlib

import pytest

from layer_checks import crossings


def test_source_tree_keeps_its_layers(pytestconfig):
    src = pathlib.Path(pytestconfig.getoption("source")) / "src"
    assert (src / "system").is_dir(), f"no layer folder in {src}"
    assert crossings(src) == []


def made_up_tree(root, includer, line):
    """A tree with one file of each layer, and `line` added to `includer`."""
    for name in ("rules/Paths.h", "system/Handles.h", "components/Form.h", "foMain/foMain.h",
                 "allAccounts/AllAccounts.h", "ProgramTitle.h"):
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text("#pragma once\n")
    (root / includer).parent.mkdir(parents=True, exist_ok=True)
    (root / includer).write_text(f"{line}\n#include <windows.h>\n")
    return root


@pytest.mark.parametrize("includer, line, expected", [
    pytest.param("system/Folders.cpp", '#include "../components/Form.h"',
                 'system/Folders.cpp includes "../components/Form.h" of src/components, above src/system',
                 id="a service includes the window layer"),
    pytest.param("system/Folders.h", '#  include "../foMain/foMain.h"',
                 'system/Folders.h includes "../foMain/foMain.h" of src/foMain, above src/system',
                 id="a service header includes the window unit"),
    pytest.param("system/Folders.cpp", '#include "../allAccounts/AllAccounts.h"',
                 "of src/allAccounts, above src/system", id="a service includes the all-accounts install"),
    pytest.param("system/Folders.cpp", '#include "../ProgramTitle.h"',
                 'system/Folders.cpp includes "../ProgramTitle.h", outside the layers of src/',
                 id="a service includes the program's start"),
    pytest.param("rules/Paths.cpp", '#include "../system/Handles.h"',
                 "of src/system, above src/rules", id="a rule includes a service"),
    pytest.param("widgets/Knob.cpp", '#include "../rules/Paths.h"',
                 "src/widgets is in no layer", id="a folder in no layer"),
])
def test_crossing_is_found_alone(tmp_path, includer, line, expected):
    found = crossings(made_up_tree(tmp_path, includer, line))
    assert len(found) == 1, found
    assert expected in found[0]


@pytest.mark.parametrize("includer, line", [
    pytest.param("system/Folders.cpp", '#include "Handles.h"', id="a service includes one of its folder"),
    pytest.param("system/Folders.cpp", '#include "../rules/Paths.h"', id="a service includes a rule"),
    pytest.param("components/Form.cpp", '#include "../system/Handles.h"', id="the window layer includes a service"),
    pytest.param("foMain/foMain.cpp", '#include "../components/Form.h"', id="the window unit includes a form"),
    pytest.param("main.cpp", '#include "foMain/foMain.h"', id="the start includes anything"),
])
def test_include_downwards_passes(tmp_path, includer, line):
    assert crossings(made_up_tree(tmp_path, includer, line)) == []
