"""The account Wine runs as. Root writes through read-only files, so when the
tests run as root, Wine runs as an ordinary account (QV_TEST_ACCOUNT, default
qvwine), made when missing. Started by another account, whose namespaces
make it root inside (isolated.py), Wine runs as the caller: that root maps
to the caller's own account, and may write through the modes of its files,
so the tests that count on file modes need root."""

import os
import pathlib
import pwd
import subprocess

import isolated

ORDINARY = os.environ.get("QV_TEST_ACCOUNT", "qvwine")


def caller():
    return pwd.getpwuid(os.geteuid()).pw_name


def wine_account():
    if os.geteuid() != 0 or os.environ.get(isolated.MAPPED_CALLER):
        return caller()
    try:
        pwd.getpwnam(ORDINARY)
    except KeyError:
        # A parallel test may make it between the look and here.
        made = subprocess.run(["useradd", "--no-create-home", ORDINARY], capture_output=True, text=True)
        if made.returncode:
            pwd.getpwnam(ORDINARY)
    return ORDINARY


def as_account(account, folder):
    """The command prefix that runs a command as the account, keeping the
    environment, in folder: the caller's working folder (a build folder in a
    home of mode 0700, say) may be closed to it. Both programs replace
    themselves with the command, so the process started is the command's
    own: a signal to it reaches the command, and the benchmark's wait4()
    reads the command's memory (runuser would stay as its parent)."""
    if account == caller():
        return []
    entry = pwd.getpwnam(account)
    return ["/usr/bin/setpriv", "--reuid=%d" % entry.pw_uid, "--regid=%d" % entry.pw_gid, "--init-groups", "--",
            "env", "-C", str(folder)]


def give(account, *paths):
    """Makes the account the owner of each path and everything below it
    (links themselves, not what they point at)."""
    if account == caller():
        return
    entry = pwd.getpwnam(account)
    for path in map(pathlib.Path, paths):
        os.lchown(path, entry.pw_uid, entry.pw_gid)
        if path.is_dir() and not path.is_symlink():
            for top, folders, files in os.walk(path):
                for name in folders + files:
                    os.lchown(os.path.join(top, name), entry.pw_uid, entry.pw_gid)
