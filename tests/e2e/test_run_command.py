"""The run command's own steps (scripts/run-in-wine.sh, which scripts/run.sh
runs inside the harness): the installer run once in a fresh prefix, a
screenshot while it installs and one when it has finished, the list of what
it installed, and its end with exit code 0 through the close glyph."""

import os
import pathlib
import subprocess
import sys

from PIL import Image

import driver
from views import FINISHED, NOT_FINISHED, RUNNING, View

TREE = pathlib.Path(__file__).resolve().parents[2]
RUN_IN_WINE = TREE / "scripts" / "run-in-wine.sh"
HARNESS = TREE / "tests" / "harness" / "wine.py"
# Seconds the harness lets the command run (it then says what still runs),
# and a little more for the harness itself.
RUN_LIMIT = 120
TIMEOUT = RUN_LIMIT + 20


def test_run_command(pack, installer_exe, artifacts):
    out = artifacts / "out"
    out.mkdir()
    env = dict(os.environ, QV_OUT=str(out))
    with open(artifacts / "run.log", "wb") as log:
        code = subprocess.run([sys.executable, str(HARNESS), "--limit", str(RUN_LIMIT), "--",
                               "bash", str(RUN_IN_WINE), installer_exe],
                              env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                              timeout=TIMEOUT).returncode
    said = (artifacts / "run.log").read_text(errors="replace")
    assert code == 0, "the run command's steps fail:\n" + said

    origin = driver.FORM_RECT[:2]
    installing = Image.open(out / "installing.png").convert("RGB")
    assert View(installing, origin, RUNNING + NOT_FINISHED), "installing.png shows the running view"
    finished = Image.open(out / "finished.png").convert("RGB")
    assert View(finished, origin, FINISHED), "finished.png shows the finished view"

    listed = (out / "installed-files.txt").read_text().splitlines()
    folders = {True: "sounds", False: "skins"}
    expected = ["Quorvel/%s/%s\t%d bytes" % (folders[line.endswith(".mp3")], line, pack.item(line).stat().st_size)
                for line in pack.lines]
    assert len(expected) == 12, "the pack has the 12 files the command waits for"
    assert sorted(listed) == sorted(expected), "installed-files.txt lists the pack's files with their sizes"
