"""Options and fixtures of the payload tests: the payload folder they read and
the build tools they drive, as tests/payload/CMakeLists.txt passes them."""

from pathlib import Path

import pytest

# Before any test file imports it: a failed check shows both sides.
pytest.register_assert_rewrite("payload_checks")
from payload_checks import Payload  # noqa: E402

REPOSITORY = Path(__file__).resolve().parents[2]


def pytest_addoption(parser):
    group = parser.getgroup("payload")
    group.addoption("--payload", type=Path, default=REPOSITORY / "payload",
                    help="payload folder (pack/, icon/, logo/); default: the repository's")
    group.addoption("--packrc", type=Path, help="the built pack indexer")
    group.addoption("--formc", type=Path, help="the built window description compiler")
    group.addoption("--form-source", type=Path, default=REPOSITORY / "src" / "foMain" / "Form1.desc",
                    help="window description to compile; default: the program's")


def option_path(config, name):
    path = config.getoption(name)
    if path is None:
        raise pytest.UsageError("%s is needed by these tests" % name)
    assert path.exists(), "%s %s does not exist" % (name, path)
    return path.resolve()


@pytest.fixture(scope="session")
def payload_dir(pytestconfig):
    return option_path(pytestconfig, "--payload")


@pytest.fixture(scope="session")
def payload(payload_dir):
    return Payload(payload_dir)


@pytest.fixture(scope="session")
def packrc(pytestconfig):
    return option_path(pytestconfig, "--packrc")


@pytest.fixture(scope="session")
def formc(pytestconfig):
    return option_path(pytestconfig, "--formc")


@pytest.fixture(scope="session")
def form_source(pytestconfig):
    return option_path(pytestconfig, "--form-source")
