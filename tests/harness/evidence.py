"""What a failed run leaves to explain it, kept where its test's output
lives: the run's folder itself is gone with the run.

keep_logs(run, folder) copies into folder the files the run's folder holds
beside its prefix (the harness's log, what the desktop keeper said, each
program's stdout and stderr, Wine's errors among them) and every .log file
the run's programs wrote on drive C (an installer's /LOG, say), under
drive_c/ with its path there.
"""

import pathlib
import shutil

# A log written on drive C larger than this is a program's runaway, not
# evidence: its end is kept.
LARGEST = 1 << 20
# Programs copied into the run's folder for Wine's account are not logs.
PROGRAMS = {".exe", ".dll"}


def keep_logs(run, folder):
    """Copies the run's logs into folder (made if need be); gives the
    paths copied."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    kept = []
    for path in sorted(run.folder.iterdir()):
        if path.is_file() and not path.is_symlink() and path.suffix.lower() not in PROGRAMS:
            kept.append(_copy(path, folder / path.name))
    # What the run wrote on drive C is in the overlay's upper layer.
    drive_c = run.folder / "upper" / "drive_c"
    for path in sorted(drive_c.rglob("*.log")) if drive_c.is_dir() else ():
        if path.is_file() and not path.is_symlink():
            kept.append(_copy(path, folder / "drive_c" / path.relative_to(drive_c)))
    return kept


def _copy(source, target):
    target.parent.mkdir(parents=True, exist_ok=True)
    size = source.stat().st_size
    if size <= LARGEST:
        shutil.copyfile(source, target)
    else:
        with open(source, "rb") as whole, open(target, "wb") as end:
            whole.seek(size - LARGEST)
            end.write(whole.read())
    return target
