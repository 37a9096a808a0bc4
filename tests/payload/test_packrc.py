"""The pack indexer the build runs accepts the real pack and refuses copies
of it whose manifest and files no longer match."""

import shutil
import subprocess

import pytest

from payload_checks import MANIFEST_NAME


def index(packrc, pack, rc_file):
    """packrc's exit code and what it said (stdout and stderr together)."""
    done = subprocess.run([packrc, pack, rc_file], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, timeout=60)
    return done.returncode, done.stdout


def add_line(pack, line):
    with open(pack / MANIFEST_NAME, "ab") as manifest:
        manifest.write(line.encode("ascii") + b"\r\n")


def add_line_and_file(line):
    def change(pack):
        add_line(pack, line)
        (pack / line).touch()
    return change


def remove_file(name):
    return lambda pack: (pack / name).unlink()


def add_file(name):
    return lambda pack: (pack / name).touch()


def repeat_first_line(pack):
    add_line(pack, (pack / MANIFEST_NAME).read_bytes().split(b"\r\n")[0].decode("ascii"))


def test_real_pack_is_indexed(packrc, payload_dir, tmp_path):
    rc_file = tmp_path / "out.rc"
    code, said = index(packrc, payload_dir / "pack", rc_file)
    assert code == 0, said
    # The first skin, under the name the installer asks for.
    assert "X0D63B46DB0DF46FFBF73D516D33BD81C ZIP" in rc_file.read_text()


@pytest.mark.parametrize("change, refusal", [
    pytest.param(remove_file("{947455a0-ac17-410d-be8c-576ded00416f}.zip"), "names no file of the pack",
                 id="file missing"),
    pytest.param(add_file("Stray-Clip.mp3"), '"Stray-Clip.mp3" is named by no manifest line',
                 id="stray file"),
    pytest.param(add_line_and_file("Extra line.mp3"), "not upper-case letters and digits",
                 id="name with a space"),
    pytest.param(add_line_and_file("con.mp3"), '"con.mp3" names the device CON', id="device name"),
    pytest.param(repeat_first_line, "of an earlier line", id="repeated line"),
])
def test_drifted_pack_is_refused(packrc, payload_dir, tmp_path, change, refusal):
    pack = tmp_path / "pack"
    shutil.copytree(payload_dir / "pack", pack)
    change(pack)
    code, said = index(packrc, pack, tmp_path / "out.rc")
    assert code == 1, said
    assert refusal in said
