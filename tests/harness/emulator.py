#!/usr/bin/python3
"""Usage: emulator.py EXE ARGS...

For CMAKE_CROSSCOMPILING_EMULATOR: runs a Windows EXE under Wine in a fresh
prefix and display of the kind QV_WINE_ARCH names (wine.py), prints its
stdout (carriage returns removed, so that gtest_discover_tests and ctest can
read it) and stderr once it has ended, and exits with its exit code. With
QV_RUN_LIMIT (seconds) an EXE that runs longer is stopped after what it has
printed so far and the processes still running are shown, exit code 124.
QV_WINE_SYSTEM names the Wine (wines.py), QV_ENTER a folder its programs
read by its path. With QV_RUN_LOGS (a folder) the logs of a run that does not end with 0 are
kept there (evidence.py): the harness's, Wine's and the program's own.
"""

import os
import shutil
import subprocess
import sys

import evidence
import isolated
import wine
import wines


def main(argv):
    if not argv:
        sys.exit(__doc__)
    isolated.require()
    limit = float(os.environ["QV_RUN_LIMIT"]) if os.environ.get("QV_RUN_LIMIT") else None
    if os.environ.get("QV_RUN_LOGS"):
        shutil.rmtree(os.environ["QV_RUN_LOGS"], ignore_errors=True)  # an earlier run's
    try:
        with wine.run(os.environ.get("QV_WINE_ARCH", "win64")) as run:
            # What the program reads by its path (the stage), in a Wine of
            # a root of its own.
            run.system.enter(*filter(None, [os.environ.get("QV_ENTER")]))
            exe = argv[0]
            if run.other_account:
                # The account may not reach the build folder.
                exe = shutil.copy(exe, run.folder)
                os.chmod(exe, 0o755)
            out, err = run.folder / "exe.stdout", run.folder / "exe.stderr"
            program = run.start([exe, *argv[1:]], out, errors=err)
            try:
                code = program.wait(limit)
            except subprocess.TimeoutExpired:
                code = 124
                program.kill()
                program.wait()
                print("emulator.py: %s still runs after %g s and is stopped; running:\n%s" %
                      (argv[0], limit, wine.processes_text()), file=sys.stderr)
            sys.stdout.write(out.read_text(errors="replace").replace("\r", ""))
            sys.stderr.write(err.read_text(errors="replace").replace("\r", ""))
            if code != 0 and os.environ.get("QV_RUN_LOGS"):
                evidence.keep_logs(run, os.environ["QV_RUN_LOGS"])
                print("emulator.py: the run's logs are kept in %s" % os.environ["QV_RUN_LOGS"], file=sys.stderr)
            return code if code >= 0 else 128 - code
    except (wine.StartFailed, wines.NoRoot, OSError, RuntimeError, subprocess.CalledProcessError) as failure:
        print("emulator.py: %s" % failure, file=sys.stderr)
        return 125


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
