"""The probe (probe.cpp), run in the test's prefix to look at and act on
windows from the Windows side."""

import collections
import pathlib

import pytest

# The probe's exit code when it waited the whole time and nothing came: the
# one answer an absence check accepts.
NOTHING_CAME = 3

Window = collections.namedtuple("Window", "cls text owner rect visible enabled")


class Probe:
    def __init__(self, wine, exe, scratch):
        self._wine = wine
        self._exe = exe
        self._out = pathlib.Path(scratch) / "probe.out"
        self.log = pathlib.Path(scratch) / "probe.log"

    def answer(self, *args, timeout=120):
        """Runs the probe with args; gives its exit code and its output
        without carriage returns. What it says on stderr goes to probe.log,
        with the exit code of a probe that failed."""
        self._out.unlink(missing_ok=True)
        with open(self.log, "ab") as log:
            rc = self._wine.run([self._exe, *args], self._out, timeout)
            if rc != 0:
                log.write(("probe %s: exit %d\n" % (" ".join(map(str, args)), rc)).encode())
        text = self._out.read_bytes().decode("utf-8", errors="replace").replace("\r", "")
        return rc, text

    def start(self, *args):
        """Starts the probe in the background (show-window, hold, ...); its
        output goes to a file of its own, the returned process's output."""
        output = self.log.with_name("probe-%s.out" % args[0])
        process = self._wine.start([self._exe, *args], output)
        process.output = output
        return process

    def __call__(self, *args, timeout=120):
        """The probe's output; fails the test when it does not succeed."""
        rc, text = self.answer(*args, timeout=timeout)
        if rc != 0:
            pytest.fail("probe %s: exit %d%s" % (" ".join(map(str, args)), rc, self._said()))
        return text

    def nothing_came(self, what, *args):
        """Asserts that a probe wait answers that nothing came: what came, or
        a probe that failed, fails it."""
        rc, text = self.answer(*args)
        assert rc == NOTHING_CAME, "%s: the probe answered %d, not %d (nothing came): %s%s" % (
            what, rc, NOTHING_CAME, text.strip(), self._said())

    def _said(self):
        if not self.log.exists():
            return ""
        return "\nprobe.log:\n" + "\n".join(self.log.read_text(errors="replace").splitlines()[-10:])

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
