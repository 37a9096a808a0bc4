"""The installer's version as the project sets it, once, in the top
CMakeLists.txt (project(... VERSION a.b.c.d)): the tests expect what the
build was given, so raising it there is all a new version takes."""

import pathlib
import re

CMAKE_LISTS = pathlib.Path(__file__).resolve().parents[2] / "CMakeLists.txt"


def numbers():
    """The four numbers, (1, 0, 0, 0)."""
    found = re.search(r"^project\(\s*QuorvelBrimletPack\s+VERSION\s+(\d+)\.(\d+)\.(\d+)\.(\d+)\b",
                      CMAKE_LISTS.read_text(), re.M)
    if not found:
        raise ValueError("no project(QuorvelBrimletPack VERSION a.b.c.d) in %s" % CMAKE_LISTS)
    return tuple(int(number) for number in found.groups())


def dotted():
    """As the version block and the log write it: "1.0.0.0"."""
    return ".".join(map(str, numbers()))


def active_setup():
    """As Active Setup keeps it: "1,0,0,0"."""
    return ",".join(map(str, numbers()))
