"""What the end-to-end tests drive, named on the command line (the
installers, the packs, the probes), and for each test a fresh
Wine prefix and X display of its own (the `wine` fixture).

Markers choose what a test gets:
  long_pack      the installer built around the long pack (a run of 10 s or
                 more), for what happens while the run goes
  dpi(N)         the screen at N dots per inch
"""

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

import all_accounts  # noqa: E402
import driver  # noqa: E402
import evidence  # noqa: E402
import probe_client  # noqa: E402
import screen as screen_module  # noqa: E402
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


@functools.cache
def read_pack(folder):
    return driver.Pack(folder)


@pytest.fixture
def artifacts(pytestconfig, tmp_path):
    folder = pytestconfig.getoption("artifacts")
    if folder is None:
        return tmp_path
    folder = pathlib.Path(folder)
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    return folder


@pytest.fixture
def wine(request, artifacts):
    dpi = request.node.get_closest_marker("dpi")
    with wine_module.run(os.environ.get("QV_WINE_ARCH", "win64"), dpi=dpi and dpi.args[0],
                         log=artifacts / "harness.log") as run:
        yield run


@pytest.fixture
def screen(wine):
    display = screen_module.Screen(wine.display)
    yield display
    display.close()


@pytest.fixture
def probe(pytestconfig, wine, artifacts):
    return probe_client.Probe(wine, option(pytestconfig, "probe"), artifacts)


@pytest.fixture
def lane_probe(pytestconfig, wine, artifacts):
    return probe_client.Probe(wine, option(pytestconfig, "lane_probe"), artifacts)


def _long(request):
    return request.node.get_closest_marker("long_pack") is not None


@pytest.fixture
def pack(request, pytestconfig):
    return read_pack(option(pytestconfig, "long_pack" if _long(request) else "pack"))


@pytest.fixture
def installer_exe(request, pytestconfig):
    return option(pytestconfig, "long_installer" if _long(request) else "installer")


@pytest.fixture
def folders(wine, pack):
    return driver.Folders(wine.appdata, pack)


@pytest.fixture
def log_file(wine):
    """The file driver.LOG names, in a folder made for it."""
    path = wine.drive_c / "deploy" / "run.log"
    path.parent.mkdir()
    wine.give(path.parent)
    return path


@pytest.fixture
def machine(wine, installer_exe, artifacts):
    """The copy's place and registration of the installer under test."""
    return all_accounts.Machine(wine, installer_exe, artifacts)


@pytest.fixture
def installer(wine, installer_exe, artifacts):
    started = driver.Installer(wine, installer_exe, artifacts)
    yield started
    started.stop()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    """A failed test, a time limit included, shows what would explain it
    while its run still stands: every process of the run, whether explorer
    (Wine's desktop) is the one of the start, and the end of each file the
    run's programs wrote in the test's folder. The run's own logs are kept
    in the test's folder, under run/."""
    report = (yield).get_result()
    run = item.funcargs.get("wine")
    if not report.failed or run is None:
        return
    folder = item.funcargs.get("artifacts")
    if report.when != "teardown":
        report.sections.append(("processes (pid, parent, seconds, command)", wine_module.processes_text()))
        report.sections.append(("explorer.exe", "at ready: %s, now: %s" % (run.explorers_at_ready, run.explorers())))
    if folder and run.folder.is_dir():
        evidence.keep_logs(run, folder / "run")
    for path in sorted(folder.rglob("*")) if folder else ():
        if path.suffix in (".out", ".stderr", ".log") and path.is_file() and path.stat().st_size:
            lines = path.read_text(errors="replace").replace("\r", "").splitlines()
            name = str(path.relative_to(folder))
            report.sections.append((name + (" (last 30 lines)" if len(lines) > 30 else ""), "\n".join(lines[-30:])))
