"""What each kind of run writes, and nothing else:
  - a whole run with the window (the pack, the close glyph): the skins and
    sounds folders only;
  - /ALLUSERS /S: besides those, the copy under the program files folder,
    its folders, and the one Active Setup key with its values;
  - /ALLUSERS /S, then /ALLUSERS /REMOVE /S: the skins and sounds folders
    only, as the removal takes back the rest.

Wine writes files and registry values of its own for any program and for a
click, so a minimal window program (the probe's own window, of the
installer's bitness) runs first and gets a click too. Whatever the
installer's run then makes, changes or deletes must be in the two folders,
or something the minimal run also made, changed or deleted, leaving aside:
  - Wine's registry files, which wineserver saves now and then (the keys
    and values are compared on their own, from reg.exe's exports);
  - the keys of Wine's cache of the system parameters, volatile keys that
    Wine's user32 makes as programs read them (a click on the installer's
    glyph adds the Mouse key); values written into them still count.
"""

import os
import re
import stat

import pytest

import all_accounts
import driver
from waits import wait_until

HIVES = ("HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS")
VOLATILE_KEYS = "\\Software\\Wine\\Temporary System Parameters\\"


def read_export(path):
    """A reg.exe export (UTF-16) as {key: {value name: data as written}}."""
    keys = {}
    values = None
    lines = iter(path.read_bytes().decode("utf-16").replace("\r\n", "\n").split("\n"))
    for line in lines:
        if line.startswith("[") and line.endswith("]"):
            values = keys.setdefault(line[1:-1], {})
            continue
        if not line.startswith(('"', "@=")):
            continue
        # Binary data goes on over lines that end with a backslash; a string
        # never ends a line with one (its closing quote does).
        while line.endswith("\\"):
            line = line[:-1] + next(lines).strip()
        if line.startswith("@="):
            name, data = "@", line[2:]
        else:
            end = re.match(r'"((?:[^"\\]|\\.)*)"=', line)
            assert end, "a value line of %s: %r" % (path.name, line)
            name, data = end.group(1), line[end.end():]
        values[name] = data
    return keys


def export_registry(wine, name, artifacts):
    """Every key and value, as reg.exe exports them to a file outside the
    prefix (so the export itself writes nothing in it)."""
    keys = {}
    for hive in HIVES:
        path = wine.folder / ("%s-%s.reg" % (name, hive))
        rc = wine.run(["reg", "export", hive, "Z:" + str(path).replace("/", "\\"), "/y"],
                      artifacts / "reg.log", 120)
        assert rc == 0, "reg export %s: exit %d" % (hive, rc)
        keys.update(read_export(path))
    return keys


def registry_changes(before, after):
    """{(key,) or (key, value name): what happened} from one export to
    another; a key's values count as added or deleted with it."""
    changed = {}
    for key in before.keys() | after.keys():
        # Wine makes the volatile keys as programs read the parameters; a
        # value in them is a parameter a program set.
        if VOLATILE_KEYS not in key and (key in before) != (key in after):
            changed[(key,)] = "key added" if key in after else "key deleted"
        old, new = before.get(key, {}), after.get(key, {})
        for name in old.keys() | new.keys():
            if old.get(name) != new.get(name):
                changed[(key, name)] = "%s -> %s" % (old.get(name, "(none)"), new.get(name, "(none)"))
    return changed


def list_files(wine):
    """{path in the prefix: its mode, size and modification time} of
    everything in the prefix, links not followed. A folder's size is left
    out: the prefix's layer copies a folder up when something is made below
    it, which changes the size its parent reports and nothing Windows
    sees; what a folder holds is listed entry by entry."""
    files = {}
    for folder, subfolders, names in os.walk(wine.prefix):
        for name in subfolders + names:
            path = os.path.join(folder, name)
            status = os.lstat(path)
            size = "" if stat.S_ISDIR(status.st_mode) else "%d bytes, " % status.st_size
            files[os.path.relpath(path, wine.prefix)] = "mode %o, %smodified %d ns" % (
                status.st_mode, size, status.st_mtime_ns)
    return files


def file_changes(before, after):
    return {path: "%s -> %s" % (before.get(path, "(none)"), after.get(path, "(none)"))
            for path in before.keys() | after.keys() if before.get(path) != after.get(path)}


def lines(changes):
    """One line a change (what it was -> what it became), in order."""
    return ["%s: %s" % ("\\".join(entry) if isinstance(entry, tuple) else entry, what)
            for entry, what in sorted(changes.items())]


def unexplained(by_installer, by_minimal):
    """What the installer's run changed and the minimal run did not."""
    return lines({entry: what for entry, what in by_installer.items() if entry not in by_minimal})


def save(path, changes):
    path.write_text("".join(line + "\n" for line in lines(changes)))


def run_window(wine, screen, probe, folders, installer):
    installer.start()
    driver.wait_form(probe, screen, 60)
    driver.wait_run_done(probe, folders, 60)
    driver.click_glyph(screen, driver.form_origin(probe))
    assert installer.wait_gone("the close glyph ends the program", 30) == 0


def run_silent(installer, probe, *args):
    # With the administrator's elevated token, which /ALLUSERS needs.
    installer.start_elevated(probe, *args)
    assert installer.wait_gone("the program ends by itself", 120) == 0, " ".join(args)


@pytest.mark.parametrize("mode", ["window", "all-accounts", "all-accounts-removed"])
def test_writes_only_its_folders(e2e, mode):
    # The probe of the installer's bitness throughout, so that both runs
    # start the same programs besides the one measured.
    probe = e2e.lane_probe
    e2e.folders.make(e2e.wine)
    keys = {"before": export_registry(e2e.wine, "before", e2e.artifacts)}
    files = {"before": list_files(e2e.wine)}

    # The probe's window (10,10 240x120), clicked on its title bar, as the
    # installer's window is outside its client area, and then closed.
    minimal = probe.start("show-window", "Minimal", 60)
    wait_until("the minimal window program shows its window",
               lambda: b"shown" in minimal.output.read_bytes() or minimal.poll() is not None, 60)
    assert minimal.poll() is None, "the minimal window program ended (exit %s) before showing its window" % minimal.poll()
    e2e.screen.click(130, 20)
    probe("close", "QvProbeWindow")
    assert minimal.wait(60) == 0, "the minimal window program ends"
    keys["minimal"] = export_registry(e2e.wine, "minimal", e2e.artifacts)
    files["minimal"] = list_files(e2e.wine)

    if mode == "window":
        run_window(e2e.wine, e2e.screen, probe, e2e.folders, e2e.installer)
    else:
        run_silent(e2e.installer, probe, "/ALLUSERS", "/S")
        if mode == "all-accounts-removed":
            run_silent(e2e.installer, probe, "/ALLUSERS", "/REMOVE", "/S")
    keys["installer"] = export_registry(e2e.wine, "installer", e2e.artifacts)
    files["installer"] = list_files(e2e.wine)

    files_by_minimal = file_changes(files["before"], files["minimal"])
    files_by_installer = file_changes(files["minimal"], files["installer"])
    keys_by_minimal = registry_changes(keys["before"], keys["minimal"])
    keys_by_installer = registry_changes(keys["minimal"], keys["installer"])
    save(e2e.artifacts / "files-by-minimal.txt", files_by_minimal)
    save(e2e.artifacts / "files-by-installer.txt", files_by_installer)
    save(e2e.artifacts / "keys-by-minimal.txt", keys_by_minimal)
    save(e2e.artifacts / "keys-by-installer.txt", keys_by_installer)

    own = r"drive_c/users/%s/AppData/Roaming/Quorvel/(skins|sounds)(/|$)" % re.escape(e2e.wine.account)
    # The program files folder itself changes as a folder is made in it.
    program_files = "drive_c/" + re.escape(e2e.machine.program_files_name)
    copy = program_files + "/Quorvel(/Brimlet Pack(/QuorvelBrimletPack\\.exe)?)?"
    allowed = {
        "window": [own],
        "all-accounts": [own, program_files + "$", copy + "$"],
        "all-accounts-removed": [own, program_files + "$"],
    }[mode]
    allowed_files = re.compile("|".join("(%s)" % pattern for pattern in allowed))
    # The registry files and their temporary files while wineserver saves
    # them.
    registry_files = re.compile(r"[^/]*\.(reg|tmp)")
    assert any(re.match(own, path) for path in files_by_installer), "the run writes in the skins and sounds folders"
    if mode == "all-accounts":
        assert any(re.fullmatch(copy, path) for path in files_by_installer), "the run writes the copy"
    elsewhere = {path: what for path, what in files_by_installer.items()
                 if not allowed_files.match(path) and not registry_files.fullmatch(path)}
    outside = unexplained(elsewhere, files_by_minimal)
    assert outside == [], "no file elsewhere in the prefix is made, changed or deleted:\n" + "\n".join(outside)

    # The Active Setup key, as the exports name it, with each of its values.
    key = "HKEY_LOCAL_MACHINE\\" + all_accounts.KEY.split("\\", 1)[1]
    allowed_keys = {key.lower()} if mode == "all-accounts" else set()
    registered = {entry: what for entry, what in keys_by_installer.items() if entry[0].lower() in allowed_keys}
    if mode == "all-accounts":
        assert sorted(entry[1:] for entry in registered) == [(), ("@",), ("IsInstalled",), ("StubPath",), ("Version",)], (
            "the run adds the one key and its four values: %s" % registered)
    others = {entry: what for entry, what in keys_by_installer.items() if entry not in registered}
    keys_written = unexplained(others, keys_by_minimal)
    assert keys_written == [], "no other registry key or value is added, changed or deleted:\n" + "\n".join(keys_written)
