#!/usr/bin/python3
"""Usage: stage.py STAGE FILE_OR_FOLDER...

Copies what the Windows side of the tests reads (exes, payload modules, the
payload, fixtures) into a stage every account can read: Wine runs as an
ordinary account, which may not reach the checkout (a home folder of mode
0700, say), and the permissions of folders outside the tree stay as they are.

STAGE is a link to the current copy, STAGE.XXXXXX beside it. A new copy is
made aside and the link renamed onto it, so tests reading the stage (another
ctest run, say) never see it half made. A copy equal to the current one is
dropped and the link left as it is; a replaced copy is kept for an hour,
longer than any test runs, and then deleted.
"""

import filecmp
import os
import pathlib
import shutil
import sys
import tempfile
import time

KEEP_REPLACED = 3600


def same_tree(a, b):
    compared = filecmp.dircmp(a, b)
    if compared.left_only or compared.right_only or compared.funny_files:
        return False
    if filecmp.cmpfiles(a, b, compared.common_files, shallow=False)[1:] != ([], []):
        return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in compared.common_dirs)


def current_copy(stage):
    """The copy STAGE links to, None when there is none. Only a link of our
    own onto a copy of our own is replaced: one another account made could
    hand the tests other files."""
    if not stage.is_symlink():
        if stage.exists():
            sys.exit("stage.py: %s exists and is not a stage" % stage)
        return None
    target = os.readlink(stage)
    copy = stage.parent / target
    mine = os.geteuid()
    if (stage.lstat().st_uid != mine or not target.startswith(stage.name + ".") or "/" in target
            or not copy.is_dir() or copy.stat().st_uid != mine):
        sys.exit("stage.py: %s links to %s, not to a copy of this account's own" % (stage, target))
    return copy


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    stage, sources = pathlib.Path(argv[0]), argv[1:]
    current = current_copy(stage)
    copy = pathlib.Path(tempfile.mkdtemp(prefix=stage.name + ".", dir=stage.parent))
    for source in map(pathlib.Path, sources):
        if source.is_dir():
            shutil.copytree(source, copy / source.name)
        else:
            shutil.copy(source, copy)
    for top, folders, files in os.walk(copy):
        for name in folders + files:
            path = os.path.join(top, name)
            os.chmod(path, 0o755 if os.path.isdir(path) or os.access(path, os.X_OK) else 0o644)
    copy.chmod(0o755)
    if current and same_tree(current, copy):
        shutil.rmtree(copy)
        print("stage %s unchanged: %d items in %s" % (stage, len(sources), current.name))
        return 0
    link = copy.with_name(copy.name + ".link")
    link.symlink_to(copy.name)
    if current:
        os.utime(current)  # its time says when it was replaced
    link.rename(stage)
    print("staged %d items in %s -> %s" % (len(sources), stage, copy.name))
    for old in stage.parent.glob(stage.name + ".*"):
        if (old.is_dir() and not old.is_symlink() and old != copy and old.stat().st_uid == os.geteuid()
                and time.time() - old.stat().st_mtime > KEEP_REPLACED):
            shutil.rmtree(old)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
