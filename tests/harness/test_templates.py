"""Template prefixes: one per stamp, made once however many runs ask at
once, remade when the code that makes them changes, old ones deleted once no
run holds them. A stand-in makes the prefix, so no Wine runs here."""

import fcntl
import os
import pathlib
import shutil
import threading
import time

import pytest

import template
from waits import wait_until

ACCOUNT = "qvwine"


class Maker:
    """Stands in for making a prefix: counts its calls, takes a while."""

    def __init__(self):
        self.calls = 0

    def __call__(self, build, kind, account, wine):
        self.calls += 1
        time.sleep(0.2)
        (build / "prefix").mkdir(parents=True)


@pytest.fixture
def area(tmp_path):
    return tmp_path / "templates"


def made_for_a_run(area, maker):
    """The template's folder, as a run gets it; the run ends at once."""
    folder, held = template.template("win64", ACCOUNT, area, maker)
    held.close()
    return folder


def test_runs_at_once_make_one_template(area):
    maker = Maker()
    made = []
    callers = [threading.Thread(target=lambda: made.append(made_for_a_run(area, maker))) for _ in range(4)]
    for caller in callers:
        caller.start()
    for caller in callers:
        caller.join()
    assert maker.calls == 1
    assert len(set(made)) == 1 and template.is_complete(made[0])
    assert len((area / "builds.log").read_text().splitlines()) == 1
    assert made_for_a_run(area, maker) == made[0] and maker.calls == 1, "made once"


@pytest.mark.parametrize("changed", [name.name for name in template.CODE])
def test_a_change_of_its_code_makes_a_new_template(tmp_path, changed):
    code = []
    for source in template.CODE:
        shutil.copy(source, tmp_path / source.name)
        code.append(tmp_path / source.name)
    before = template.folder_for("win64", ACCOUNT, code=code)
    with open(tmp_path / changed, "a") as edited:
        edited.write("\n")
    assert template.folder_for("win64", ACCOUNT, code=code) != before


@pytest.mark.parametrize("kind, account", [("win32", ACCOUNT), ("win64", "someone")])
def test_each_kind_and_account_has_its_own(kind, account):
    assert template.folder_for(kind, account) != template.folder_for("win64", ACCOUNT)


def old_template(area, name):
    old = area / name
    (old / "prefix").mkdir(parents=True)
    (old / ".in-use").touch()
    (old / ".complete").write_text("an older stamp\n")
    return old


def test_old_templates_go_once_no_run_holds_them(area):
    held, unheld, other_kind = (old_template(area, name) for name in ("win64-old1", "win64-old2", "win32-old3"))
    with open(held / ".in-use") as in_use:
        fcntl.flock(in_use, fcntl.LOCK_SH)  # as a run holds it
        new = made_for_a_run(area, Maker())
    assert new.is_dir() and held.is_dir() and not unheld.exists() and other_kind.is_dir()
    made_for_a_run(area, Maker())
    assert held.is_dir(), "a template of the current stamp deletes nothing"


def waiting_for(path):
    """The lines of /proc/locks for a lock someone waits for on the file at
    path, which the kernel names by device and inode (MAJ:MIN:INODE)."""
    info = os.stat(path)
    named = "%02x:%02x:%d" % (os.major(info.st_dev), os.minor(info.st_dev), info.st_ino)
    return [line for line in pathlib.Path("/proc/locks").read_text().splitlines()
            if "->" in line.split() and named in line.split()]


def test_a_template_deleted_while_a_run_awaited_it_is_made_again(area):
    """Another stamp's maker deletes an unused template holding its lock:
    a run that was waiting for that lock must not use what is left."""
    maker = Maker()
    folder = made_for_a_run(area, maker)
    deleter = open(folder / ".in-use")
    fcntl.flock(deleter, fcntl.LOCK_EX)
    got = []
    caller = threading.Thread(target=lambda: got.append(template.template("win64", ACCOUNT, area, maker)))
    caller.start()
    try:
        wait_until("the run waits for the template's lock", lambda: waiting_for(folder / ".in-use"), 10)
        shutil.rmtree(folder)
    finally:
        deleter.close()  # a failed wait must not leave the run waiting for ever
    caller.join()
    made, held = got[0]
    assert maker.calls == 2 and template.is_complete(made)
    assert os.fstat(held.fileno()).st_ino == (made / ".in-use").stat().st_ino, "the run holds the new template"
    held.close()


def test_a_killed_makers_leftovers_go(area):
    left = area / ".build.99999"
    (left / "prefix").mkdir(parents=True)
    made_for_a_run(area, Maker())
    assert not left.exists()
