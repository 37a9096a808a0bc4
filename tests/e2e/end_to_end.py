"""One run of the installer under test, as an end-to-end test holds it: the
e2e fixture gives one, make_e2e one more (conftest.py)."""

import contextlib
import functools

import all_accounts
import driver
import probe_client
import screen as screen_module
import wine as wine_module


@functools.cache
def read_pack(folder):
    return driver.Pack(folder)


class EndToEnd:
    """A fresh Wine prefix and X display of its own, and what a test drives
    the installer through:

      wine           the run: the prefix and the display (tests/harness/wine.py)
      installer      the installer's start and end (driver.Installer)
      installer_exe  the exe it starts, and pack, the pack that exe carries
      folders        the companion's folders in the prefix (driver.Folders)
      screen         screenshots, mouse and keys (screen.Screen)
      probe          the Windows-side helper (probe_client.Probe); lane_probe
                     the one of the installer's own bitness
      machine        where /ALLUSERS puts the copy, and its registration
      log_file       the file driver.LOG names, for /LOG=, in a folder made for it
      artifacts      the folder for the test's screenshots and logs

    Used as a context manager: its end stops the installer, ends every probe
    started in the background and then the run, whatever the test did."""

    def __init__(self, option, kind, dpi, long_pack, artifacts, exe=None):
        self._opening = (kind, dpi)
        self.artifacts = artifacts
        self.installer_exe = exe or option("long_installer" if long_pack else "installer")
        self.pack = read_pack(option("long_pack" if long_pack else "pack"))
        self._probes = {"probe": option("probe"), "lane-probe": option("lane_probe")}

    def __enter__(self):
        kind, dpi = self._opening
        with contextlib.ExitStack() as stack:
            self.wine = stack.enter_context(wine_module.run(kind, dpi=dpi, log=self.artifacts / "harness.log"))
            self.screen = screen_module.Screen(self.wine.display)
            stack.callback(self.screen.close)
            self.probe, self.lane_probe = (probe_client.Probe(self.wine, exe, self.artifacts, name)
                                           for name, exe in self._probes.items())
            stack.callback(self.probe.end_started)
            stack.callback(self.lane_probe.end_started)
            self.installer = driver.Installer(self.wine, self.installer_exe, self.artifacts)
            stack.callback(self.installer.stop)
            self.folders = driver.Folders(self.wine.appdata, self.pack)
            self.log_file = self.wine.drive_c / "deploy" / "run.log"
            self.log_file.parent.mkdir()
            self.wine.give(self.log_file.parent)
            self._end = stack.pop_all()
        return self

    @functools.cached_property
    def machine(self):
        # Made when a test asks: it reads the exe's machine field.
        return all_accounts.Machine(self.wine, self.installer_exe, self.artifacts)

    def __exit__(self, *exc):
        return self._end.__exit__(*exc)
