"""The test program and the kind of prefix, named on the command line."""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "harness"))


def pytest_addoption(parser):
    parser.addoption("--exe", required=True, help="the Windows test program, staged")
    parser.addoption("--kind", required=True, choices=["win64", "win32"], help="the kind of prefix")
