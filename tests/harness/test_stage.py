"""The stage: a link renamed onto each new copy of what Wine reads, which
the Wine account reads and cannot write (checked as that account: the tests
run as root), left as it is for the same files, refused when it is not a
stage of this account."""

import os
import subprocess
import sys

import pytest

import account as accounts

STAGE_PY = os.path.join(os.path.dirname(__file__), "stage.py")


def stage(stage_link, *sources):
    return subprocess.run([sys.executable, "-B", STAGE_PY, str(stage_link), *map(str, sources)],
                          capture_output=True, text=True)


@pytest.fixture
def sources(tmp_path):
    exe = tmp_path / "app.exe"
    exe.write_bytes(b"MZ first")
    exe.chmod(0o700)
    payload = tmp_path / "payload"
    (payload / "pack").mkdir(parents=True)
    (payload / "pack" / "CONTENTS.txt").write_text("a line\n")
    return exe, payload


def as_wine_account(folder, *argv):
    account = accounts.wine_account()
    return subprocess.run([*accounts.as_account(account, folder), *argv], capture_output=True, text=True)


def test_the_wine_account_reads_the_staged_copy_and_cannot_write_it(open_folder, sources):
    link = open_folder / "stage"
    done = stage(link, *sources)
    assert done.returncode == 0, done.stderr
    staged = {link / "app.exe": "MZ first", link / "payload" / "pack" / "CONTENTS.txt": "a line\n"}
    for path, text in staged.items():
        read = as_wine_account(open_folder, "cat", str(path))
        assert (read.returncode, read.stdout) == (0, text), "the Wine account reads %s: %s" % (path, read.stderr)
        # Refused for its permissions: a command that failed otherwise
        # would say something else.
        written = as_wine_account(open_folder, "sh", "-c", 'echo over >>"$1"', "sh", str(path))
        assert written.returncode != 0 and "Permission denied" in written.stderr, \
            "the Wine account cannot write %s: %r" % (path, written)
    for folder in (link, link / "payload", link / "payload" / "pack"):
        made = as_wine_account(open_folder, "touch", str(folder / "new"))
        assert made.returncode != 0 and "Permission denied" in made.stderr, \
            "the Wine account cannot add to %s: %r" % (folder, made)
    assert {path: path.read_text() for path in staged} == staged, "the copy is as staged"
    assert oct((link / "app.exe").stat().st_mode & 0o777) == oct(0o755)
    assert oct((link / "payload" / "pack" / "CONTENTS.txt").stat().st_mode & 0o777) == oct(0o644)
    assert oct(sources[0].stat().st_mode & 0o777) == oct(0o700), "what was staged keeps its mode"


def test_same_files_keep_the_copy_and_new_ones_replace_it(tmp_path, sources):
    link = tmp_path / "stage"
    stage(link, *sources)
    first = os.readlink(link)
    assert stage(link, *sources).returncode == 0
    assert os.readlink(link) == first, "the same files leave the stage as it is"
    assert sorted(p.name for p in tmp_path.glob("stage.*")) == [first]
    sources[0].write_bytes(b"MZ second")
    assert stage(link, *sources).returncode == 0
    assert os.readlink(link) != first and (link / "app.exe").read_bytes() == b"MZ second"
    assert (tmp_path / first / "app.exe").read_bytes() == b"MZ first", "a reader of the old copy still reads it"


@pytest.mark.parametrize("make", [
    pytest.param(lambda path: path.mkdir(), id="a-folder"),
    pytest.param(lambda path: path.symlink_to("/etc"), id="a-link-elsewhere"),
])
def test_what_is_not_a_stage_is_refused(tmp_path, sources, make):
    link = tmp_path / "stage"
    make(link)
    done = stage(link, *sources)
    assert done.returncode != 0 and "stage.py: " in done.stderr
    assert not list(tmp_path.glob("stage.*")), "no copy is made"
