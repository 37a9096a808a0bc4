"""The probe (probe.cpp), run in the test's prefix to look at and act on
windows from the Windows side."""

import collections
import pathlib

import pytest

import wine as wine_module

# The probe's exit code when it waited the whole time and nothing came: the
# one answer an absence check accepts.
NOTHING_CAME = 3

Window = collections.namedtuple("Window", "cls text owner rect visible enabled")


class Probe:
    """Each call of the probe writes files of its own in the test's folder:
    probe-<n>-<command>.out (stdout) and .out.stderr (its errors, and
    Wine's); probe.log gets a line per call."""

    def __init__(self, wine, exe, scratch):
        self._wine = wine
        self._exe = exe
        self._scratch = pathlib.Path(scratch)
        self._calls = 0
        self._last = None
        self.log = self._scratch / "probe.log"

    def _output(self, args):
        self._calls += 1
        self._last = self._scratch / ("probe-%02d-%s.out" % (self._calls, args[0]))
        return self._last

    def answer(self, *args, timeout=120):
        """Runs the probe with args; gives its exit code and its output
        without carriage returns."""
        output = self._output(args)
        rc = self._wine.run([self._exe, *args], output, timeout)
        with open(self.log, "a") as log:
            log.write("%s: %s: exit %d\n" % (output.name, " ".join(map(str, args)), rc))
        return rc, output.read_bytes().decode("utf-8", errors="replace").replace("\r", "")

    def start(self, *args):
        """Starts the probe in the background (show-window, hold, ...); the
        returned process's output is its stdout's file."""
        output = self._output(args)
        with open(self.log, "a") as log:
            log.write("%s: %s: started\n" % (output.name, " ".join(map(str, args))))
        process = self._wine.start([self._exe, *args], output)
        process.output = output
        return process

    def __call__(self, *args, timeout=120):
        """The probe's output; fails the test when it does not succeed."""
        rc, text = self.answer(*args, timeout=timeout)
        if rc != 0:
            pytest.fail("probe %s: exit %d\n%s%s" % (" ".join(map(str, args)), rc, text, self._said()))
        return text

    def nothing_came(self, what, *args):
        """Asserts that a probe wait answers that nothing came: what came, or
        a probe that failed, fails it."""
        rc, text = self.answer(*args)
        assert rc == NOTHING_CAME, "%s: the probe answered %d, not %d (nothing came): %s%s" % (
            what, rc, NOTHING_CAME, text.strip(), self._said())

    def _said(self):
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
        text = self("read-box", caption, seconds, timeout=seconds + 60)
        return dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
