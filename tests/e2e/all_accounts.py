"""What /ALLUSERS leaves for every account, as the tests read it: the copy
under the program files folder and its Active Setup registration; the
tokens runs have, as the probe and the log tell them."""

import re

import pytest

import project_version
from pe_machine import is_32_bit
import wine as wine_module

KEY = "HKLM\\SOFTWARE\\Microsoft\\Active Setup\\Installed Components\\{DC000B3C-D20D-47EE-9C21-EFA0F4927B5C}"
INSTALLED = "Tavrin Memories is installed for this account, and will be for every account at its next logon."
REMOVED = ("Tavrin Memories will no longer be installed at each account's logon. "
           "Accounts keep what is installed in them.")
# Where a file renamed or deleted at the next restart is written down.
SESSION_MANAGER = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager"
PENDING = "PendingFileRenameOperations"
TOKENS = ("elevated", "limited", "default", "no elevation")


class Machine:
    """The copy's place, as the installer's process sees the program files
    folder (a 32-bit program on 64-bit Windows: Program Files (x86)), and
    the registration in either registry view."""

    def __init__(self, wine, installer_exe, artifacts):
        self._wine = wine
        self._artifacts = artifacts
        self.program_files_name = ("Program Files (x86)" if is_32_bit(installer_exe) and wine.kind == "win64"
                                   else "Program Files")
        self.companion = wine.drive_c / self.program_files_name / "Quorvel"
        self.folder = self.companion / "Brimlet Pack"
        self.copy = self.folder / "QuorvelBrimletPack.exe"
        self.stub_path = '"C:\\%s\\Quorvel\\Brimlet Pack\\QuorvelBrimletPack.exe" /S' % self.program_files_name

    def expected_registration(self, version=project_version.active_setup()):
        return {"(Default)": ("REG_SZ", "Tavrin Memories"), "StubPath": ("REG_SZ", self.stub_path),
                "Version": ("REG_SZ", version), "IsInstalled": ("REG_DWORD", "0x1")}

    def registration(self, view=64):
        """The key's values in that view as {name: (type, data)}, or None
        when reg.exe finds no key; any other answer fails the test."""
        rc, text, said = reg_query(self._wine, self._artifacts, KEY, "/reg:%d" % view)
        if rc == 1 and "Unable to find the specified registry key" in text + said:
            return None
        if rc != 0:
            pytest.fail("reg query /reg:%d: exit %d: %s\nstderr:\n%s" % (view, rc, text, said))
        values = {}
        for line in text.splitlines():
            value = re.fullmatch(r" {4}(.+?) {4}(REG_\w+) {4}(.*)", line)
            if value:
                values[value.group(1)] = (value.group(2), value.group(3))
        return values

    def set_value(self, name, data):
        """Writes a string value into the key (made as needed), in the view
        the system reads."""
        rc = self._wine.run(["reg", "add", KEY, "/v", name, "/d", data, "/f", "/reg:64"],
                            self._artifacts / "reg-add.log", 120)
        assert rc == 0, "reg add %s: exit %d" % (name, rc)

    def plant(self, copy, version):
        """A registration as another build left it: its copy, of those
        bytes, in this build's place, and the values the system compares,
        Version and StubPath."""
        self.folder.mkdir(parents=True, exist_ok=True)
        self.copy.write_bytes(copy)
        self._wine.give(self.companion, self.folder, self.copy)
        self.set_value("Version", version)
        self.set_value("StubPath", self.stub_path)

    def assert_nothing_left(self):
        assert self.registration(64) is None, "no registration in the system's view"
        assert self.registration(32) is None, "no registration in the 32-bit view"
        assert not self.companion.exists(), "no Quorvel folder in %s" % self.program_files_name


def reg_query(wine, artifacts, key, *args):
    """reg query key args: the exit code and what it printed (stdout and
    stderr, without carriage returns); each call is logged in the test's
    folder."""
    output = wine.folder / "reg-query.out"
    errors = wine_module.stderr_file(output)
    output.unlink(missing_ok=True)
    errors.unlink(missing_ok=True)
    rc = wine.run(["reg", "query", key, *args], output, 120)
    text, said = (path.read_bytes().decode("utf-8", errors="replace").replace("\r", "") for path in (output, errors))
    with open(artifacts / "reg-query.log", "a") as log:
        log.write("reg query %s %s: exit %d\n%s\nstderr:\n%s\n" % (key, " ".join(args), rc, text, said))
    return rc, text, said


def pending_renames(wine, artifacts):
    """The system's list of renames and deletions for the next restart, as
    (file, new name) pairs, the new name empty for a deletion; [] when there
    is no such list."""
    rc, text, said = reg_query(wine, artifacts, SESSION_MANAGER, "/v", PENDING, "/reg:64")
    if rc == 1 and "Unable to find the specified registry value" in text + said:
        return []
    assert rc == 0, "reg query %s /v %s: exit %d: %s %s" % (SESSION_MANAGER, PENDING, rc, text, said)
    value = re.search(r"^ {4}%s {4}REG_MULTI_SZ {4}(.*)$" % PENDING, text, re.M)
    assert value, "the value is a list of strings: %s" % text
    names = value.group(1).split("\\0")
    return list(zip(names[::2], names[1::2]))


def run_as_standard_account(probe, command_line):
    """Runs the command line with the limited token; gives its exit code."""
    text = probe("run", "limited", 120, command_line, timeout=180)
    assert text.startswith("exit="), text
    return int(text.strip()[len("exit="):])


def probe_token(probe):
    """The token programs the probe starts as they are get (elevated,
    limited or default), which the machine's Wine decides."""
    token = probe("token").strip()
    assert token in TOKENS, "the probe names its token: %r" % token
    return token


def account_line(wine, line):
    """The token an `account:` line of the log names; fails unless the line
    names the Wine account, with a domain, and one of the tokens."""
    said = re.fullmatch(r"account: ([^\\]+)\\(.+), token: (.+)", line)
    assert said, "an account line, DOMAIN\\name and token: %r" % line
    assert said.group(2).lower() == wine.account.lower(), "the line names the account Wine runs as"
    assert said.group(3) in TOKENS, "the line names one of %s" % (TOKENS,)
    return said.group(3)


def runs_logged(lines):
    """Each run's lines of a log that several runs wrote, the runs nested as
    a run that another one started writes in between: [(first index, last
    index)] in order of start, the last index that of its end: line."""
    runs = []
    open_runs = []
    for at, line in enumerate(lines):
        if line.startswith("start: "):
            open_runs.append(at)
        elif line.startswith("end: "):
            assert open_runs, "an end: line after a start: line, at line %d" % at
            runs.append((open_runs.pop(), at))
    assert open_runs == [], "every run that started ended: %s" % [lines[at] for at in open_runs]
    return sorted(runs)
