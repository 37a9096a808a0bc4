"""The short-write test program (ShortWriteTest.cpp) with drive Q: on a file
system of 64 KiB, so that a second copy of a 46 KiB item runs out of space
part way."""

import subprocess

import evidence
import wine


def test_short_write(pytestconfig, tmp_path):
    with wine.run(pytestconfig.getoption("kind")) as run:
        full = run.folder / "full"
        full.mkdir()
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(full)], check=True)
        run.give(full)
        (run.prefix / "dosdevices" / "q:").symlink_to(full)
        output = run.folder / "output"
        code = run.run([pytestconfig.getoption("exe")], output, 90)
        printed = output.read_text(errors="replace").replace("\r", "")
        errors = wine.stderr_file(output).read_text(errors="replace").replace("\r", "")
        said = "%s\n(stderr:)\n%s" % (printed, errors)
        passed = code == 0 and "[  PASSED  ] 1 test." in printed.splitlines()
        if not passed:
            evidence.keep_logs(run, tmp_path / "run")
        assert code == 0, "the program's checks pass:\n" + said
        assert "[  PASSED  ] 1 test." in printed.splitlines(), "its one test ran, as it says on stdout:\n" + said
