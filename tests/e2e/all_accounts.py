"""What /ALLUSERS leaves for every account, as the tests read it: the copy
under the program files folder and its Active Setup registration."""

import re
import struct

import pytest

import wine as wine_module

KEY = "HKLM\\SOFTWARE\\Microsoft\\Active Setup\\Installed Components\\{DC000B3C-D20D-47EE-9C21-EFA0F4927B5C}"
NEEDS_ADMINISTRATOR = "Installing for every account needs administrator rights."
INSTALLED = "Tavrin Memories is installed for this account, and will be for every account at its next logon."
REMOVED = ("Tavrin Memories will no longer be installed at each account's logon. "
           "Accounts keep what is installed in them.")
I386 = 0x14C


def is_32_bit(exe):
    data = open(exe, "rb").read(4096)
    (header,) = struct.unpack_from("<I", data, 0x3C)
    (machine,) = struct.unpack_from("<H", data, header + 4)
    return machine == I386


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

    def expected_registration(self, version="1,0,0,0"):
        return {"(Default)": ("REG_SZ", "Tavrin Memories"), "StubPath": ("REG_SZ", self.stub_path),
                "Version": ("REG_SZ", version), "IsInstalled": ("REG_DWORD", "0x1")}

    def registration(self, view=64):
        """The key's values in that view as {name: (type, data)}, or None
        when reg.exe finds no key; any other answer fails the test."""
        output = self._wine.folder / "reg-query.out"
        errors = wine_module.stderr_file(output)
        output.unlink(missing_ok=True)
        errors.unlink(missing_ok=True)
        rc = self._wine.run(["reg", "query", KEY, "/reg:%d" % view], output, 120)
        text, said = (path.read_bytes().decode("utf-8", errors="replace").replace("\r", "") for path in (output, errors))
        with open(self._artifacts / "reg-query.log", "a") as log:
            log.write("reg query /reg:%d: exit %d\n%s\nstderr:\n%s\n" % (view, rc, text, said))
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

    def assert_nothing_left(self):
        assert self.registration(64) is None, "no registration in the system's view"
        assert self.registration(32) is None, "no registration in the 32-bit view"
        assert not self.companion.exists(), "no Quorvel folder in %s" % self.program_files_name
