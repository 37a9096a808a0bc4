"""The harness's tests import its modules from this folder."""

import pathlib
import shutil
import sys
import tempfile

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))


def pytest_addoption(parser):
    parser.addoption("--kind", choices=["win64", "win32"], help="the kind of prefix the runs use")
    parser.addoption("--dpi-probe", help="dpi-probe.c")


@pytest.fixture
def open_folder():
    """A folder of root's under /tmp, which every account can enter: the
    build tree may lie in a closed home."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-harness-test."))
    folder.chmod(0o755)
    yield folder
    shutil.rmtree(folder)
