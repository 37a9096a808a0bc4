"""Template prefixes: one per stamp, made once however many runs ask at
once, remade when the code that makes them changes, old ones deleted once no
run holds them. A stand-in makes the prefix, so no Wine runs here."""

import shutil
import threading
import time

import pytest

import template

ACCOUNT = "qvwine"


class Maker:
    """Stands in for making a prefix: counts its calls, takes a while."""

    def __init__(self):
        self.calls = 0

    def __call__(self, build, kind, account):
        self.calls += 1
        time.sleep(0.2)
        (build / "prefix").mkdir(parents=True)


@pytest.fixture
def area(tmp_path):
    return tmp_path / "templates"


def test_runs_at_once_make_one_template(area):
    maker = Maker()
    made = []
    callers = [threading.Thread(target=lambda: made.append(template.template("win64", ACCOUNT, area, maker)))
               for _ in range(4)]
    for caller in callers:
        caller.start()
    for caller in callers:
        caller.join()
    assert maker.calls == 1
    assert len(set(made)) == 1 and template.is_complete(made[0])
    assert len((area / "builds.log").read_text().splitlines()) == 1
    assert template.template("win64", ACCOUNT, area, maker) == made[0] and maker.calls == 1, "made once"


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
    with template.hold(held):
        new = template.template("win64", ACCOUNT, area, Maker())
    assert new.is_dir() and held.is_dir() and not unheld.exists() and other_kind.is_dir()
    template.template("win64", ACCOUNT, area, Maker())
    assert held.is_dir(), "a template of the current stamp deletes nothing"


def test_a_killed_makers_leftovers_go(area):
    left = area / ".build.99999"
    (left / "prefix").mkdir(parents=True)
    template.template("win64", ACCOUNT, area, Maker())
    assert not left.exists()
