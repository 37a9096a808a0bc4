#!/usr/bin/python3
"""Usage: isolated.py COMMAND ARGS...

Runs COMMAND in kernel namespaces of its own and exits with its exit code
(128+N when a signal N ended it). The namespaces do what a test harness
would otherwise do by hand:
  PID      when COMMAND ends, or the test runner kills this process, the
           kernel ends every process it left (Wine's server and services,
           X servers); no scan, no sweep
  network  the abstract sockets of its X displays are its own
  mount    /tmp/.X11-unix and the runs folder /tmp/qv-runs are file systems
           of its own: display numbers never clash with another test's, and
           whatever a run leaves there is gone with the namespace; so is
           /var/lib/xkb, where each X server writes its keyboard map under
           its display number
Every process inside runs without address randomisation (setarch -R): the
64-bit Wine loader is a program at a fixed address, 0x7d000000, with no
preloader to hold Windows' fixed pages, and a heap the kernel puts anywhere
up to 1 GB above it lands on the shared user data page at 0x7ffe0000 about
once in two thousand starts; Wine then ends with 1 before the program runs.
Run by another account than root, it runs COMMAND as root of a user
namespace of its own, and Wine runs as the caller (account.py). Inside, this
program is the namespace's first process: it collects every orphan, and its
end ends them all.
"""

import os
import platform
import pwd
import signal
import subprocess
import sys

RUNS = "/tmp/qv-runs"
X_SOCKETS = "/tmp/.X11-unix"
# Xvfb compiles its keyboard map into server-<display>.xkm here: X servers
# of the same number in two namespaces would overwrite each other's.
KEYBOARD_MAPS = "/var/lib/xkb"
_INSIDE = "QV_ISOLATED"
# The caller's name when the namespaces were made by an account other than
# root, which is root inside them.
MAPPED_CALLER = "QV_MAPPED_CALLER"


def inside():
    return os.environ.get(_INSIDE) == "1"


def exec_inside(argv):
    """Replaces this process with argv run in namespaces of its own."""
    options = ["--pid", "--fork", "--kill-child", "--mount-proc", "--net", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        options = ["--user", "--map-root-user", *options]
        os.environ[MAPPED_CALLER] = pwd.getpwuid(os.geteuid()).pw_name
    elif not inside():
        os.environ.pop(MAPPED_CALLER, None)
    flags = ["-B"] if sys.flags.dont_write_bytecode else []
    os.execvp("setarch", ["setarch", platform.machine(), "--addr-no-randomize", "unshare", *options,
                          sys.executable, *flags, os.path.abspath(__file__), "--inside", *argv])


def require(argv=None):
    """Makes sure this program runs isolated: when it does not yet, runs it
    again inside (argv: its command line, by default this process's own)."""
    if not inside():
        exec_inside(argv or [sys.executable, *sys.argv])


def _mount_own(folder, mode):
    # The mount points themselves stay on the machine, empty.
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=%o" % mode, "tmpfs", folder], check=True)


def _first_process(argv):
    _mount_own(X_SOCKETS, 0o1777)
    _mount_own(RUNS, 0o755)
    _mount_own(KEYBOARD_MAPS, 0o755)
    os.environ[_INSIDE] = "1"
    command = subprocess.Popen(argv)
    # The first process of a namespace gets only the signals it handles.
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, lambda number, frame: command.send_signal(number))
    while True:
        pid, status = os.wait()
        if pid == command.pid:
            code = os.waitstatus_to_exitcode(status)
            return code if code >= 0 else 128 - code


def main(argv):
    if argv[:1] == ["--inside"]:
        return _first_process(argv[1:])
    if not argv:
        sys.exit(__doc__)
    exec_inside(argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
