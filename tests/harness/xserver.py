"""An Xvfb display of one run's own. Inside isolated.py's namespaces the X
sockets are the namespace's own, so Xvfb needs no lock files: it takes the
first free number and writes it once it accepts clients."""

import contextlib
import os
import subprocess


@contextlib.contextmanager
def Xvfb(screen, log):
    """Gives the display (":N") while it runs; what Xvfb says goes to log."""
    read_end, write_end = os.pipe()
    with open(log, "ab") as out:
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolock", "-screen", "0", screen,
                                   "-nolisten", "tcp", "-ac"],
                                  pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=out, stderr=out)
    os.close(write_end)
    try:
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number.isdigit():
            server.wait(10)
            raise RuntimeError("Xvfb did not start (exit %s):\n%s" % (server.returncode, _said(log)))
        yield ":" + number
    finally:
        server.terminate()
        try:
            server.wait(10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


def _said(log):
    with open(log, errors="replace") as text:
        return text.read()[-2000:]
