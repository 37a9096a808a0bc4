"""The short-write test program (ShortWriteTest.cpp) with drive Q: on a file
system of 64 KiB, so that a second copy of a 46 KiB item runs out of space
part way."""

import subprocess

import wine


def test_short_write(pytestconfig):
    with wine.run(pytestconfig.getoption("kind")) as run:
        full = run.folder / "full"
        full.mkdir()
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(full)], check=True)
        run.give(full)
        (run.prefix / "dosdevices" / "q:").symlink_to(full)
        output = run.folder / "output"
        code = run.run([pytestconfig.getoption("exe")], output, 90)
        said = output.read_text(errors="replace").replace("\r", "")
        said += wine.stderr_file(output).read_text(errors="replace").replace("\r", "")
        assert code == 0, "the program's checks pass:\n" + said
        assert "[  PASSED  ] 1 test." in said, "its one test ran:\n" + said
