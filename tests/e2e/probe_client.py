"""The probe (probe.cpp), run in the test's prefix to look at and act on
the installer from the Windows side: its windows and boxes, what a screen
reader reads, files held open, command lines run with a chosen token."""

import collections
import pathlib
import subprocess

import pytest

import wine as wine_module

# The probe's exit code when it waited the whole time and nothing came: the
# one answer an absence check accepts.
NOTHING_CAME = 3

Window = collections.namedtuple("Window", "cls text owner rect visible enabled")


class Probe:
    """Each call of the probe writes files of its own in the test's folder:
    <name>-<n>-<command>.out (stdout) and .out.stderr (its errors, and
    Wine's); <name>.log gets a line per call. Two probes of one test have
    names of their own."""

    def __init__(self, wine, exe, scratch, name="probe"):
        self._wine = wine
        self._exe = exe
        self._scratch = pathlib.Path(scratch)
        self._calls = 0
        self._last = None
        self._started = []
        self._name = name
        self.log = self._scratch / (name + ".log")

    def _output(self, args):
        self._calls += 1
        self._last = self._scratch / ("%s-%02d-%s.out" % (self._name, self._calls, args[0]))
        return self._last

    def answer(self, *args, timeout=120):
        """Runs the probe with args; gives its exit code and its output
        without carriage returns."""
        output = self._output(args)
        try:
            rc = self._wine.run([self._exe, *args], output, timeout)
        except subprocess.TimeoutExpired as stopped:
            self._note(output, args, "stopped after %g s" % timeout)
            # What it said before it was stopped goes with the error too.
            errors = wine_module.stderr_file(output)
            stopped.stderr = errors.read_bytes() if errors.exists() else None
            raise
        except BaseException as stopped:
            # The test's own time limit, say: the call never ended.
            self._note(output, args, "cut short by %s" % type(stopped).__name__)
            raise
        self._note(output, args, "exit %d" % rc)
        return rc, output.read_bytes().decode("utf-8", errors="replace").replace("\r", "")

    def _note(self, output, args, what):
        with open(self.log, "a") as log:
            log.write("%s: %s: %s\n" % (output.name, " ".join(map(str, args)), what))

    def start(self, *args):
        """Starts the probe in the background (show-window, hold, ...); the
        returned process's output is its stdout's file. One still running
        when the test ends is ended then (end_started)."""
        output = self._output(args)
        self._note(output, args, "started")
        process = self._wine.start([self._exe, *args], output)
        process.output = output
        self._started.append(process)
        return process

    def end_started(self):
        """Ends every probe started in the background that still runs."""
        for process in self._started:
            if process.poll() is None:
                process.kill()
                process.wait()

    def __call__(self, *args, timeout=120, what=None):
        """The probe's output; fails the test when it does not succeed,
        saying what was asked for when what is given."""
        rc, text = self.answer(*args, timeout=timeout)
        if rc != 0:
            pytest.fail("%sprobe %s: exit %d\n%s%s" % (what + ": " if what else "", " ".join(map(str, args)), rc,
                                                      text, self.last_errors()))
        return text

    def nothing_came(self, what, *args):
        """Asserts that a probe wait answers that nothing came: what came, or
        a probe that failed, fails it."""
        rc, text = self.answer(*args)
        assert rc == NOTHING_CAME, "%s: the probe answered %d, not %d (nothing came): %s%s" % (
            what, rc, NOTHING_CAME, text.strip(), self.last_errors())

    def last_errors(self):
        """The last call's stderr: the probe's reason and Wine's errors."""
        errors = wine_module.stderr_file(self._last)
        if not errors.exists():
            return ""
        return "\n%s:\n%s" % (errors.name, "\n".join(errors.read_text(errors="replace").splitlines()[-20:]))

    def windows(self):
        rows = []
        for line in self("windows").splitlines():
            cls, text, owner, rect, visible, enabled = line.split("\t")
            rows.append(Window(cls, text, owner, tuple(map(int, rect.split(","))), visible == "1", enabled == "1"))
        return rows

    def visible(self, cls, caption=None):
        return [w for w in self.windows() if w.cls == cls and w.visible and caption in (None, w.text)]

    def message(self, code):
        """The system's text for an error code, as the installer words it."""
        return self("message", code).strip()

    def read_box(self, caption, seconds):
        """Reads and dismisses the message box with caption: its text, owner,
        owner-enabled, icon, buttons and closed, as a dict."""
        # The probe then waits up to a minute each for the icon and the close.
        text = self("read-box", caption, seconds, timeout=seconds + 180)
        return dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
