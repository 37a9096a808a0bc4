"""The README's run command, scripts/run.sh, as a newcomer runs it: from a
copy of the tree in a home folder of mode 0700, the way Debian 12 makes
them, first as root and then as an ordinary account whose home it is. Each
run builds the installer, runs it once in a fresh prefix (through
scripts/run-in-wine.sh) and leaves, written as its caller, a screenshot
while it installs, one when it has finished and the list of what it
installed.

Wine runs as an account of its own, which cannot enter such a home: the
run command hands it a copy (run-in-wine.sh --copy); run-in-wine.sh's own
failures, a program the account cannot read among them, are
test_run_in_wine.py's."""

import pathlib
import pwd
import shutil
import subprocess

import pytest
from PIL import Image

import account as accounts
import driver
from end_to_end import read_pack
import isolated
import tree
from views import FINISHED, NOT_FINISHED, RUNNING, assert_view

TREE = pathlib.Path(__file__).resolve().parents[2]
# A newcomer's own environment, not the test's: the run command makes its
# namespaces itself, as it does for a person.
PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
# A build of the installer and a run under Wine, on two busy cores; the
# harness's template of a kind is made once per machine and account.
BUILD_AND_RUN = 600


def run_command(checkout, account, home, log):
    """scripts/run.sh in checkout, as account, in the environment of a
    login of its own."""
    environment = {"PATH": PATH, "HOME": str(home), "USER": account, "LOGNAME": account,
                   "LANG": "C.UTF-8", "CMAKE_BUILD_PARALLEL_LEVEL": "2", "QV_TEST_ACCOUNT": accounts.ORDINARY}
    with open(log, "wb") as said:
        return subprocess.run([*accounts.as_account(account, checkout), "/usr/bin/bash", "scripts/run.sh"],
                              cwd=checkout, env=environment, stdin=subprocess.DEVNULL, stdout=said,
                              stderr=subprocess.STDOUT, timeout=BUILD_AND_RUN).returncode


def assert_outputs(out, pack, account):
    origin = driver.FORM_RECT[:2]
    installing = Image.open(out / "installing.png").convert("RGB")
    assert_view(installing, origin, RUNNING + NOT_FINISHED, "installing.png shows the running view")
    finished = Image.open(out / "finished.png").convert("RGB")
    assert_view(finished, origin, FINISHED, "finished.png shows the finished view")
    # The README's pictures: each view's window alone.
    box = driver.FORM_RECT
    for screen_shot, name in ((installing, "window-installing.png"), (finished, "window-finished.png")):
        window = Image.open(out / name).convert("RGB")
        assert window.tobytes() == screen_shot.crop(box).tobytes(), \
            "%s is the window cut out of its screenshot" % name

    listed = (out / "installed-files.txt").read_text().splitlines()
    folders = {True: "sounds", False: "skins"}
    expected = ["Quorvel/%s/%s\t%d bytes" % (folders[line.endswith(".mp3")], line, pack.item(line).stat().st_size)
                for line in pack.lines]
    assert len(expected) == 12, "the pack has the 12 files the command waits for"
    assert sorted(listed) == sorted(expected), "installed-files.txt lists the pack's files with their sizes"
    owners = {path.name: pwd.getpwuid(path.stat().st_uid).pw_name for path in [out, *out.iterdir()]}
    assert owners == dict.fromkeys(owners, account), "out/ is written as the caller"


@pytest.fixture
def closed_home():
    """An empty home folder of mode 0700 for the Wine account, in a file
    system of this test's own laid over /home: gone with the test's
    namespaces, and reachable by that account whatever folder the checkout
    lies in. It is root's until the test hands it over."""
    account = accounts.wine_account()
    assert isolated.inside() and account != accounts.caller(), "the test runs as root in namespaces of its own"
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=0755", "tmpfs", "/home"], check=True)
    home = pathlib.Path("/home") / account
    home.mkdir(mode=0o700)
    return home


@pytest.mark.timeout(2 * BUILD_AND_RUN + 60)
def test_run_command_from_a_closed_home(required, closed_home, artifacts):
    pack = read_pack(required("pack"))
    checkout = closed_home / "quorvel"
    tree.copy_tree(TREE, checkout)
    wine_account = accounts.wine_account()
    for account, home in (("root", pathlib.Path("/root")), (wine_account, closed_home)):
        if account == wine_account:
            # The home and the checkout become the ordinary account's own,
            # build folder included: the same paths, built already.
            accounts.give(account, closed_home)
        log = artifacts / ("run-as-%s.log" % account)
        code = run_command(checkout, account, home, log)
        assert code == 0, "scripts/run.sh as %s ends with %d:\n%s" % (account, code, log.read_text(errors="replace"))
        out = checkout / "out"
        shutil.copytree(out, artifacts / ("out-as-%s" % account))
        assert_outputs(out, pack, account)
