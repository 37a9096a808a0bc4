"""Each check of the exe catches its fault: patched copies of the exe (and of
its payload) each fail exactly the checks made for that fault, and the
layout test run on such a copy fails on that fault alone."""

import os
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import pefile
import pytest

import exe_checks
import exe_faults

# Besides a failed assert, a check fails when it cannot read what it looks at.
UNREADABLE = (pefile.PEFormatError, struct.error, ValueError, KeyError, OSError)

LAYOUT_TEST = os.path.join(os.path.dirname(__file__), "test_exe_layout.py")


def failing_checks(build):
    """{check id: its report} for each check that fails on build."""
    failing = {}
    for check_id, check in exe_checks.all_checks(build):
        try:
            check()
        except AssertionError as failure:
            failing[check_id] = str(failure)
        except UNREADABLE as error:
            failing[check_id] = "unreadable: %s: %s" % (type(error).__name__, error)
    return failing


def test_fault_fails_its_checks_alone(fault_case, exe, exe_path, payload, tmp_path):
    patched, payload_copy = exe_faults.write_patched_copy(fault_case, exe, exe_path, payload, str(tmp_path))
    copy = exe_checks.Build(exe_checks.Exe(patched), exe_checks.Pack(payload_copy), payload_copy, fault_case.cpu)
    failing = failing_checks(copy)
    assert set(failing) == fault_case.must_fail, "\n".join("%s: %s" % item for item in failing.items())


def outcomes_not_passed(junit_report):
    """{test name: failure, error or skipped} for each test of a JUnit report
    that did not pass."""
    return {case.get("name"): child.tag
            for case in ElementTree.parse(junit_report).iter("testcase")
            for child in case if child.tag in ("failure", "error", "skipped")}


# The layout test as ctest runs it, on a copy with no fault and on one with a
# single fault: the options reach the checks and a failed check fails the run.
@pytest.mark.parametrize("case_name, not_passed", [
    pytest.param("unchanged copy", {}, id="unchanged copy passes"),
    pytest.param("console subsystem", {"test_exe_layout[subsystem]": "failure"}, id="console subsystem fails"),
])
def test_layout_run_fails_on_the_fault_alone(case_name, not_passed, fault_cases, exe, exe_path, payload, cpu,
                                             tmp_path, pytestconfig):
    case = next(case for case in fault_cases if case.name == case_name)
    patched, payload_copy = exe_faults.write_patched_copy(case, exe, exe_path, payload, str(tmp_path))
    report = tmp_path / "report.xml"
    run = subprocess.run([sys.executable, "-m", "pytest", "-c", str(pytestconfig.inipath), LAYOUT_TEST,
                          "--exe", patched, "--machine", cpu, "--payload", payload_copy, "--junit-xml", str(report)],
                         capture_output=True, text=True)
    exit_status = run.returncode
    assert exit_status == (1 if not_passed else 0), run.stdout + run.stderr
    assert outcomes_not_passed(report) == not_passed
