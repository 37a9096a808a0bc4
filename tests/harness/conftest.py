"""The harness's tests import its modules from this folder."""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))


def pytest_addoption(parser):
    parser.addoption("--kind", choices=["win64", "win32"], help="the kind of prefix the runs use")
    parser.addoption("--dpi-probe", help="dpi-probe.c")
