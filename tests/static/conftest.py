"""The built installer the static tests look at, named on the command line:
--exe, --machine (the processor it was built for) and --payload (the folder
it was built from)."""

import argparse
import functools
import pathlib
import sys
import typing

import pytest

# The harness's helpers (a copy of the source tree).
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "harness"))

# The checks assert in these modules: have pytest rewrite their asserts, so a
# failure shows both sides. This must come before they are first imported.
pytest.register_assert_rewrite("exe_checks", "link_checks")

import exe_checks  # noqa: E402
import exe_faults  # noqa: E402


def machine_option(text):
    """The processor named as exe_checks names it (i686 or x86_64)."""
    cpu = exe_checks.CPU_ALIASES.get(text.lower())
    if cpu is None:
        raise argparse.ArgumentTypeError("unknown machine %r" % text)
    return cpu


def pytest_addoption(parser):
    group = parser.getgroup("static", "the built installer")
    group.addoption("--exe", help="the installer exe as built")
    group.addoption("--machine", type=machine_option, help="the processor it was built for: i686 or x86_64")
    group.addoption("--payload", help="the payload folder it was built from")
    group.addoption("--source", help="the source tree it was built from")
    group.addoption("--host-tools", help="the folder of the build tools the installer was built with")
    group.addoption("--logs", help="a folder for the second build's logs, emptied first")
    group.addoption("--again-as", help="the account the second build runs as")
    group.addoption("--configure", action="append", default=[],
                    help="one argument of the second build's configure; @SOURCE@ stands for the copy of the tree")


def option(config, name):
    value = config.getoption(name)
    if value is None:
        raise pytest.UsageError("these tests need --%s" % name.replace("_", "-"))
    return value


@functools.cache
def parsed_exe(path):
    # Cached: the tables below are read while collecting, before fixtures.
    return exe_checks.Exe(path)


@functools.cache
def fault_cases_of(exe_path, payload, cpu):
    return exe_faults.fault_cases(parsed_exe(exe_path), exe_checks.Pack(payload), cpu)


@pytest.fixture(scope="session")
def exe_path(pytestconfig):
    return option(pytestconfig, "exe")


@pytest.fixture(scope="session")
def cpu(pytestconfig):
    return option(pytestconfig, "machine")


@pytest.fixture(scope="session")
def payload(pytestconfig):
    return option(pytestconfig, "payload")


@pytest.fixture(scope="session")
def exe(exe_path):
    return parsed_exe(exe_path)


@pytest.fixture(scope="session")
def build(exe, payload, cpu):
    return exe_checks.Build(exe, exe_checks.Pack(payload), payload, cpu)


@pytest.fixture(scope="session")
def fault_cases(exe_path, payload, cpu):
    return fault_cases_of(exe_path, payload, cpu)


def pytest_generate_tests(metafunc):
    # Tables read from the build: a case per item of the pack, a case per
    # patched copy of the exe.
    if "pack_item" in metafunc.fixturenames:
        items = exe_checks.Pack(option(metafunc.config, "payload")).items()
        metafunc.parametrize("pack_item", items, ids=[item.line for item in items])
    if "fault_case" in metafunc.fixturenames:
        config = metafunc.config
        cases = fault_cases_of(option(config, "exe"), option(config, "payload"), option(config, "machine"))
        metafunc.parametrize("fault_case", cases, ids=[case.name for case in cases])


@pytest.fixture(scope="session")
def second_build(pytestconfig):
    """Where and how to build the installer a second time."""
    return SecondBuild(source=pathlib.Path(option(pytestconfig, "source")),
                       host_tools=pathlib.Path(option(pytestconfig, "host_tools")),
                       logs=pathlib.Path(option(pytestconfig, "logs")),
                       account=option(pytestconfig, "again_as"),
                       configure=pytestconfig.getoption("configure"))


class SecondBuild(typing.NamedTuple):
    source: pathlib.Path
    host_tools: pathlib.Path
    logs: pathlib.Path
    account: str
    configure: list
