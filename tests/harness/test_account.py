"""Whether the Wine account can read a file, and when not, why: the first
folder on the way that is closed to it, the file's own mode, or the
system's words. Checked as that account, on real folders and modes (the
tests run as root), through the function and through the command."""

import os
import subprocess
import sys

import pytest

import account as accounts

ACCOUNT_PY = os.path.join(os.path.dirname(__file__), "account.py")


@pytest.mark.parametrize("folder_mode, file_mode, reason", [
    pytest.param(0o755, 0o644, None, id="readable"),
    pytest.param(0o700, 0o644, "the folder {folder} is closed to it (mode 0700, owner root)", id="closed-folder"),
    pytest.param(0o711, 0o600, "the file is closed to it (mode 0600, owner root)", id="closed-file"),
    pytest.param(0o755, None, "No such file or directory", id="missing-file"),
])
def test_what_the_wine_account_can_read(open_folder, folder_mode, file_mode, reason):
    account = accounts.wine_account()
    folder = open_folder / "folder"
    folder.mkdir()
    path = folder / "app.exe"
    if file_mode is not None:
        path.write_bytes(b"MZ")
        path.chmod(file_mode)
    folder.chmod(folder_mode)
    expected = reason and "the Wine account %s cannot read %s: %s" % (account, path, reason.format(folder=folder))
    assert accounts.unreadable_message(account, path) == expected
    done = subprocess.run([sys.executable, "-B", ACCOUNT_PY, "can-read", account, str(path)],
                          capture_output=True, text=True)
    assert (done.returncode, done.stdout, done.stderr) == (1 if reason else 0, expected + "\n" if reason else "", "")
