"""An Xvfb display of one run's own. Inside isolated.py's namespaces the X
sockets are the namespace's own, so Xvfb needs no lock files: it takes the
first free number and writes it once it accepts clients."""

import contextlib
import os
import select
import subprocess
import time

# An Xvfb that has not said its number by then never will: it hangs.
START_WITHIN = 30


@contextlib.contextmanager
def Xvfb(screen, log, start_within=START_WITHIN):
    """Gives the display (":N") while it runs; what Xvfb says goes to log."""
    read_end, write_end = os.pipe()
    with open(log, "ab") as out:
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolock", "-screen", "0", screen,
                                   "-nolisten", "tcp", "-ac"],
                                  pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=out, stderr=out)
    os.close(write_end)
    try:
        try:
            said = _number(read_end, start_within)
        finally:
            os.close(read_end)
        if said is None:
            raise RuntimeError("Xvfb wrote no display number within %g s; its log ends:\n%s" %
                               (start_within, _said(log)))
        number = said.decode(errors="replace").strip()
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


def _number(pipe, timeout):
    """What Xvfb writes to the pipe up to its first line's end or its own
    end; None when that does not come within timeout seconds."""
    said = b""
    deadline = time.monotonic() + timeout
    while not said.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([pipe], [], [], left)[0]:
            return None
        more = os.read(pipe, 64)
        if not more:
            break  # Xvfb ended
        said += more
    return said


def _said(log):
    with open(log, errors="replace") as text:
        return text.read()[-2000:]
