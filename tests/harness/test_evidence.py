"""What a failed run keeps of its folder: its logs and what its programs
logged on drive C, not its prefix, its programs or its home."""

import types

import evidence


def test_keeps_the_logs_and_nothing_else(tmp_path):
    run = types.SimpleNamespace(folder=tmp_path / "run")
    files = {
        "harness.log": b"wine.py: ready\n",
        "desktop-keeper.out": b"ready\n",
        "exe.stderr": b"err:module:import_dll\n",
        "exe.stdout": b"",
        "probe.exe": b"MZ",
        "upper/drive_c/deploy/run.log": b"end: exit code 1\n",
        "upper/drive_c/users/qvwine/notes.txt": b"not a log\n",
        "upper/user.reg": b"WINE REGISTRY\n",
        "home/.bash_history": b"ls\n",
        "prefix/drive_c/windows/setupapi.log": b"the template's\n",
    }
    for name, data in files.items():
        (run.folder / name).parent.mkdir(parents=True, exist_ok=True)
        (run.folder / name).write_bytes(data)
    kept = evidence.keep_logs(run, tmp_path / "kept")
    found = {str(path.relative_to(tmp_path / "kept")): path.read_bytes()
             for path in (tmp_path / "kept").rglob("*") if path.is_file()}
    wanted = {name.replace("upper/", ""): data for name, data in files.items()
              if name in ("harness.log", "desktop-keeper.out", "exe.stderr", "exe.stdout",
                          "upper/drive_c/deploy/run.log")}
    assert found == wanted
    assert sorted(kept) == sorted(tmp_path / "kept" / name for name in wanted)


def test_a_runaway_log_keeps_its_end(tmp_path):
    run = types.SimpleNamespace(folder=tmp_path / "run")
    (run.folder / "upper" / "drive_c").mkdir(parents=True)
    data = b"".join(b"line %07d\n" % number for number in range(evidence.LARGEST // 13 + 1000))
    (run.folder / "upper" / "drive_c" / "big.log").write_bytes(data)
    evidence.keep_logs(run, tmp_path / "kept")
    assert (tmp_path / "kept" / "drive_c" / "big.log").read_bytes() == data[-evidence.LARGEST:]
