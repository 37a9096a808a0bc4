"""The stage: a link renamed onto each new copy of what Wine reads, left as
it is for the same files, refused when it is not a stage of this account."""

import os
import subprocess
import sys

import pytest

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


def test_staged_copy_is_readable_by_everyone(tmp_path, sources):
    link = tmp_path / "stage"
    done = stage(link, *sources)
    assert done.returncode == 0, done.stderr
    assert (link / "app.exe").read_bytes() == b"MZ first"
    assert (link / "payload" / "pack" / "CONTENTS.txt").read_text() == "a line\n"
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
