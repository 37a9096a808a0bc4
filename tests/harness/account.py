"""The account Wine runs as. Root writes through read-only files, so when the
tests run as root, Wine runs as an ordinary account (QV_TEST_ACCOUNT, default
qvwine), made when missing. Started by another account, whose namespaces
make it root inside (isolated.py), Wine runs as the caller: that root maps
to the caller's own account, and may write through the modes of its files,
so the tests that count on file modes need root.

As a program:
  account.py can-read ACCOUNT PATH
exits with 0 when ACCOUNT can read the file PATH, else prints why not
("the Wine account ACCOUNT cannot read PATH: ...") and exits with 1."""

import os
import pathlib
import pwd
import stat
import subprocess
import sys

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
    # The groups by number, as this machine has them: Debian 13's root, where
    # Wine 10 runs (wines.py), does not know the account.
    groups = ",".join(map(str, os.getgrouplist(account, entry.pw_gid)))
    return ["/usr/bin/setpriv", "--reuid=%d" % entry.pw_uid, "--regid=%d" % entry.pw_gid, "--groups=" + groups, "--",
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


def unreadable_message(account, path):
    """None when the account can read the file at path; else a sentence
    that says why not: the first folder on the way that is closed to it,
    or the system's words."""
    path = pathlib.Path(os.path.abspath(path))
    if account == caller():
        # Root of a user namespace, or the account itself: its own view.
        def can(test, where):
            return os.access(where, os.R_OK if test == "-r" else os.X_OK)
    else:
        entry = pwd.getpwnam(account)
        groups = os.getgrouplist(account, entry.pw_gid)

        def can(test, where):
            return subprocess.run(["/usr/bin/test", test, str(where)], user=entry.pw_uid, group=entry.pw_gid,
                                  extra_groups=groups).returncode == 0
    if can("-r", path):
        return None
    reason = None
    for folder in reversed(path.parents):
        if folder.is_dir() and not can("-x", folder):
            reason = "the folder %s is closed to it (%s)" % (folder, _mode_and_owner(folder))
            break
    if reason is None:
        try:
            reason = "the file is closed to it (%s)" % _mode_and_owner(path)
        except OSError as error:
            reason = error.strerror
    return "the Wine account %s cannot read %s: %s" % (account, path, reason)


def _mode_and_owner(path):
    status = os.stat(path)
    try:
        owner = pwd.getpwuid(status.st_uid).pw_name
    except KeyError:
        owner = str(status.st_uid)
    return "mode %04o, owner %s" % (stat.S_IMODE(status.st_mode), owner)


def main(argv):
    if len(argv) != 3 or argv[0] != "can-read":
        sys.exit(__doc__)
    message = unreadable_message(argv[1], argv[2])
    if message:
        print(message)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
