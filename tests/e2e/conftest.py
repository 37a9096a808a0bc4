"""What the end-to-end tests drive, named on the command line (the
installers, the packs, the probes), and for each test a fresh Wine prefix
and X display of its own with the installer, the probe and the screen (the
e2e fixture; make_e2e for another run in the same test).

Markers choose what a test gets:
  long_pack      the installer built around the long pack (a run of 10 s or
                 more), for what happens while the run goes
  dpi(N)         the screen at N dots per inch
"""

import contextlib
import functools
import os
import pathlib
import shutil
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "harness"))

# The shared helpers assert too: have pytest rewrite their asserts, so that a
# failure shows both sides. This must come before they are first imported.
pytest.register_assert_rewrite("driver", "dragging", "views", "probe_client", "all_accounts")

import end_to_end  # noqa: E402
import evidence  # noqa: E402
import wine as wine_module  # noqa: E402

OPTIONS = {
    "installer": "the installer exe, staged",
    "long_installer": "the installer built around the long pack, staged",
    "pack": "the pack folder the installer carries",
    "long_pack": "the long pack folder",
    "probe": "the probe that reads and drives the installer",
    "lane_probe": "the probe of the installer's own bitness",
    "artifacts": "this test's folder for screenshots and logs, emptied first",
    "planted_dlls": "the folder of DLLs named like system DLLs, with the plain loader",
    "close_at_birth": "the hook DLL that closes the installer's window as it is made, staged",
    "uncaught": "the program that stops on an error nothing catches",
    "x64_installer": "the 64-bit installer the 32-bit one must look like",
    "x86_installer": "the 32-bit lane's installer, for the 64-bit lane's cases that take both builds",
    "sign_script": "the build's signing script",
    "work": "a folder in the build tree for a test's own files",
    "toolchain": "the lane build's toolchain file",
    "build_type": "the lane build's build type",
    "host_tools": "the folder of the build tools built for this machine",
}


def pytest_addoption(parser):
    group = parser.getgroup("e2e", "the end-to-end tests")
    for name, text in OPTIONS.items():
        group.addoption("--" + name.replace("_", "-"), dest=name, help=text)


def pytest_configure(config):
    config.addinivalue_line("markers", "long_pack: the installer with the long pack")
    config.addinivalue_line("markers", "dpi(n): the screen at n dots per inch")


def option(config, name):
    value = config.getoption(name)
    if value is None:
        raise pytest.UsageError("these tests need --%s" % name.replace("_", "-"))
    return value


@pytest.fixture
def required(pytestconfig):
    """required(name): the value of the option --name; a usage error when
    it is not given."""
    return functools.partial(option, pytestconfig)


@pytest.fixture
def artifacts(pytestconfig, tmp_path):
    """This test's folder for screenshots and logs, emptied first."""
    folder = pytestconfig.getoption("artifacts")
    if folder is None:
        return tmp_path
    folder = pathlib.Path(folder)
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    return folder


@pytest.fixture
def make_e2e(request, pytestconfig, artifacts):
    """make_e2e(kind=None, exe=None, artifacts=...): a run of its own
    (end_to_end.EndToEnd), ended with the test. kind is the prefix's
    (win64, win32), by default the lane's; exe the program started as the
    installer, by default the installer under test; artifacts its folder,
    by default the test's. The markers hold for each run."""
    dpi = request.node.get_closest_marker("dpi")
    long_pack = request.node.get_closest_marker("long_pack") is not None
    with contextlib.ExitStack() as ends:
        def make(kind=None, exe=None, artifacts=artifacts):
            made = end_to_end.EndToEnd(functools.partial(option, pytestconfig),
                                       kind or os.environ.get("QV_WINE_ARCH", "win64"), dpi and dpi.args[0],
                                       long_pack, artifacts, exe)
            make.made.append(ends.enter_context(made))
            return made
        make.made = []
        yield make


@pytest.fixture
def e2e(make_e2e):
    """The test's run of the installer under test (end_to_end.EndToEnd)."""
    return make_e2e()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    """A failed test, a time limit included, shows what would explain it
    while its run still stands: every process of the run, whether explorer
    (Wine's desktop) is the one of the start, and the end of each file the
    run's programs wrote in the test's folder. The run's own logs are kept
    in the test's folder, under run/."""
    report = (yield).get_result()
    made = item.funcargs.get("make_e2e")
    if not report.failed or not made or not made.made:
        return
    folder = item.funcargs.get("artifacts")
    if report.when != "teardown":
        report.sections.append(("processes (pid, parent, seconds, command)", wine_module.processes_text()))
    for one in made.made:
        run = one.wine
        if report.when != "teardown":
            report.sections.append(("explorer.exe" + _of(one, folder),
                                    "at ready: %s, now: %s" % (run.explorers_at_ready, run.explorers())))
        if run.folder.is_dir():
            evidence.keep_logs(run, one.artifacts / "run")
    for path in sorted(folder.rglob("*")) if folder else ():
        if path.suffix in (".out", ".stderr", ".log") and path.is_file() and path.stat().st_size:
            lines = path.read_text(errors="replace").replace("\r", "").splitlines()
            name = str(path.relative_to(folder))
            report.sections.append((name + (" (last 30 lines)" if len(lines) > 30 else ""), "\n".join(lines[-30:])))


def _of(run, folder):
    """Which run a section is of, when a test has more than one."""
    return "" if run.artifacts == folder else " (%s)" % run.artifacts.relative_to(folder)
