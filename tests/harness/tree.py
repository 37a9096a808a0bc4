"""A copy of the source tree: the files git tracks or would (not the build
folders it ignores), with their modes."""

import shutil
import subprocess


def tracked_files(source):
    """The files git tracks or would; one deleted in the work tree is still
    listed, so only those there are taken."""
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            cwd=source, check=True, capture_output=True).stdout.decode()
    return [name for name in listed.split("\0") if name and (source / name).exists()]


def copy_tree(source, copy):
    for name in tracked_files(source):
        (copy / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source / name, copy / name, follow_symlinks=False)
