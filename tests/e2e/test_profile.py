"""The user's shell folders point AppData somewhere else: to a folder whose
name is outside the ANSI code page (the whole pack installs there), and to
one that does not exist, a roaming profile that is not there (the lookup
fails, the error box says so, nothing is written anywhere)."""

import os

import driver
from driver import CAPTION

KEY = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"


def point_appdata(wine, name, artifacts):
    """Sets AppData to C:\\users\\<account>\\<name>\\AppData\\Roaming in both
    shell-folder keys; gives that folder's unix path."""
    roaming = wine.drive_c / "users" / wine.account / name / "AppData" / "Roaming"
    value = wine.windows_path(roaming).replace("\\", "\\\\")
    # UTF-16, as regedit writes its files, so no code page is involved on
    # the way in.
    reg = wine.drive_c / "appdata.reg"
    reg.write_bytes(b"\xff\xfe" + (
        "Windows Registry Editor Version 5.00\n\n"
        "[%sUser Shell Folders]\n\"AppData\"=\"%s\"\n\n"
        "[%sShell Folders]\n\"AppData\"=\"%s\"\n" % (KEY, value, KEY, value)).encode("utf-16-le"))
    wine.give(reg)
    log = artifacts / "regedit.log"
    assert wine.run(["regedit", "/S", "C:\\appdata.reg"], log, 60) == 0, "regedit imports the shell folders"
    assert wine.run(["regedit", "/E", "C:\\check.reg", KEY + "User Shell Folders"], log, 60) == 0
    exported = (wine.drive_c / "check.reg").read_bytes().decode("utf-16").replace("\r", "").splitlines()
    assert [line for line in exported if line.startswith('"AppData"=')] == ['"AppData"="%s"' % value]
    return roaming




def save(rows, path):
    path.write_text("".join("%s %d %d\n" % (name, *rows[name]) for name in sorted(rows)))


def test_profile_unicode(e2e):
    """C:\\users\\<account>\\Пётр\\AppData\\Roaming, there as for a user who
    has logged on before."""
    account = e2e.wine.drive_c / "users" / e2e.wine.account
    roaming = account / "Пётр" / "AppData" / "Roaming"
    roaming.mkdir(parents=True)
    e2e.wine.give(account / "Пётр")
    assert point_appdata(e2e.wine, "Пётр", e2e.artifacts) == roaming
    folders = driver.Folders(roaming, e2e.pack)
    folders.make(e2e.wine)
    before = sorted(os.listdir(account))

    e2e.installer.start()
    driver.wait_form(e2e.probe, e2e.screen, 60)
    driver.wait_run_done(e2e.probe, folders, 30)
    e2e.screen.screenshot(e2e.artifacts / "finished.png")

    assert folders.differing(e2e.pack.lines) == [], "every file is installed there, byte for byte"
    files = [path for path in folders.quorvel.rglob("*") if path.is_file()]
    assert len(files) == len(e2e.pack.lines), "exactly the pack's files are there"
    assert [page for page in folders.pages if page.exists()] == [], "the pages there are deleted"
    assert not (e2e.wine.appdata / "Quorvel").exists(), "nothing goes to the account's usual folder"
    # Nothing new beside it, such as a folder whose name lost its letters.
    assert sorted(os.listdir(account)) == before, "nothing new appears in the account's folder"
    e2e.probe.nothing_came("no message box came up", "wait-window", "#32770", 3)


def test_profile_missing(e2e):
    """C:\\users\\<account>\\Gone\\AppData\\Roaming, which does not exist."""
    point_appdata(e2e.wine, "Gone", e2e.artifacts)
    # The companion's folders where the account would have them: the failed
    # lookup must not fall back to them.
    e2e.folders.make(e2e.wine)
    before = driver.listing(e2e.wine.drive_c)
    save(before, e2e.artifacts / "before.txt")

    e2e.installer.start()
    driver.wait_form(e2e.probe, e2e.screen, 60)
    origin = driver.form_origin(e2e.probe)
    box = e2e.probe.read_box(CAPTION, 30)
    assert (box.get("text"), box.get("owner"), box.get("icon")) == (
        "Cannot find the application data folder.", "TForm1", "error")
    driver.click_glyph(e2e.screen, origin)
    assert e2e.installer.wait_gone("the close glyph ends the program", 20) == 1, "the run stopped on an error"

    after = driver.listing(e2e.wine.drive_c)
    save(after, e2e.artifacts / "after.txt")
    # Wine's own registry files live above drive_c; below it, only what a
    # program writes. Each entry: (path, before, after).
    changed = sorted((name, before.get(name), after.get(name))
                     for name in before.keys() | after.keys() if before.get(name) != after.get(name))
    assert changed == [], "nothing under drive C: is new, changed or gone:\n%s" % "\n".join(
        "%s: %s -> %s" % change for change in changed[:20])
    assert not (e2e.wine.drive_c / "users" / e2e.wine.account / "Gone").exists(), "the missing folder is not made"
