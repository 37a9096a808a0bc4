"""The template Wine prefix of each kind (win64, win32), made once and
shared by every run, which lays a writable layer of its own over it.

A template is a folder of the template area named after its Wine (none for
the machine's own, see wines.py), its kind and its stamp: the Wine it was
made with, the account Wine runs as and the checksum of the code that makes
it (this file and the desktop keeper). Any change there makes a new one. The folder holds:
  prefix/             the prefix, which no run writes to
  home/               HOME while it was made; the prefix's Desktop,
                      Documents, ... link to ../home relatively, so each
                      run's own home/ beside its prefix/ takes its place
  desktop-keeper.exe  desktop-keeper.c for the kind: the first program of
                      a run, which keeps its desktop up
  .complete           written last
  .in-use             each run holds a shared lock on it while it lasts; a
                      template of an old stamp is deleted only when nobody
                      does
The area's builds.log gets a line per template made. Runs in parallel make a
template once: the maker holds the area's lock, the others wait for it.
"""

import fcntl
import hashlib
import os
import pathlib
import shutil
import subprocess
import time

import account as accounts
import isolated
import wines
import xserver

HERE = pathlib.Path(__file__).resolve().parent
# One area per account that makes namespaces: another account may not write
# to root's.
AREA = pathlib.Path(os.environ.get("QV_WINE_TEMPLATES") or "/tmp/qv-wine-templates" + (
    "-" + os.environ[isolated.MAPPED_CALLER] if os.environ.get(isolated.MAPPED_CALLER) else ""))
WINE_SERVER = "/usr/lib/wine/wineserver"
# Each kind's loader is called by its path: with wine32 installed,
# /usr/bin/wine prefers the 32-bit one.
LOADERS = {"win64": "/usr/lib/wine/wine64", "win32": "/usr/lib/wine/wine"}
COMPILERS = {"win64": "x86_64-w64-mingw32-gcc", "win32": "i686-w64-mingw32-gcc"}
FONTS = ("tahoma.ttf", "tahomabd.ttf", "marlett.ttf")
CODE = (HERE / "template.py", HERE / "desktop-keeper.c")


def stamp(kind, account, code=CODE, wine=wines.OWN):
    """What a template of this kind is made from. A 64-bit prefix runs
    32-bit programs only when made after wine32 was installed, so the 32-bit
    loader counts for both kinds."""
    files = [wine.path(p) for p in ("/usr/share/wine/wine.inf", *LOADERS.values())]
    parts = [kind, account] + ["%s %d" % (p, p.stat().st_mtime_ns) for p in files if p.exists()]
    parts += ["%s %s" % (p.name, hashlib.sha256(p.read_bytes()).hexdigest()) for p in code]
    if wine.root is not None:
        parts += [wine.name, wine.stamp()]
    return "\n".join(parts) + "\n"


def name_of(kind, wine):
    """The start of the names of a Wine's templates of the kind."""
    return kind if wine.root is None else "%s-%s" % (wine.name, kind)


def folder_for(kind, account, area=AREA, code=CODE, wine=wines.OWN):
    digest = hashlib.sha256(stamp(kind, account, code, wine).encode()).hexdigest()[:12]
    return area / ("%s-%s" % (name_of(kind, wine), digest))


def is_complete(folder):
    return (folder / ".complete").is_file()


def template(kind, account, area=AREA, make=None, wine=wines.OWN):
    """The template's folder, held for a run: (folder, an open file whose
    shared lock keeps the template; close it when the run ends). The
    template is made first when there is none of this stamp (make: the
    maker, for the self-test)."""
    folder = folder_for(kind, account, area, wine=wine)
    held = _hold(folder)
    if held:
        return folder, held
    area.mkdir(parents=True, exist_ok=True)
    area.chmod(0o755)  # the Wine account reads its template
    with open(area / ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not is_complete(folder):
            for left in area.glob(".build.*"):  # by a maker that was killed
                shutil.rmtree(left)
            build = area / (".build.%d" % os.getpid())
            (make or _make)(build, kind, account, wine)
            (build / ".in-use").touch()
            (build / ".complete").write_text(stamp(kind, account, wine=wine))
            build.rename(folder)
            with open(area / "builds.log", "a") as log:
                log.write("%s %s pid %d\n" % (time.strftime("%FT%T"), folder.name, os.getpid()))
        # Templates are deleted only under the area's lock: this one stays.
        held = _hold(folder)
        _delete_unused(area, name_of(kind, wine), keep=folder)
    return folder, held


def _hold(folder):
    """The template's .in-use file, open with a shared lock; None when the
    template is not there, or went while the lock was awaited (a template of
    another stamp's maker deletes it holding the lock exclusively)."""
    try:
        in_use = open(folder / ".in-use")
    except FileNotFoundError:
        return None
    fcntl.flock(in_use, fcntl.LOCK_SH)
    if is_complete(folder):
        return in_use
    in_use.close()
    return None


def _delete_unused(area, name, keep):
    for old in area.glob(name + "-*"):
        if old == keep or not is_complete(old):
            continue
        with open(old / ".in-use") as in_use:
            try:
                fcntl.flock(in_use, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                continue  # a run still uses it
            shutil.rmtree(old)


def _make(build, kind, account, wine):
    home, prefix, tmp = build / "home", build / "prefix", build / "tmp"
    for folder in (build, home, prefix, tmp):
        folder.mkdir(parents=True)
    # Wine refuses a prefix that the account does not own.
    accounts.give(account, build)
    build.chmod(0o755)
    wine.enter(build)
    log = build / "wineboot.log"
    # On a display of its own, so that the prefix records the X driver's
    # screen once; made without one, every run's first program would, racing
    # with its own first windows.
    with xserver.Xvfb("1024x768x24", build / "xvfb.log") as display, open(log, "ab") as out:
        env = wine.environment(dict(os.environ, HOME=str(home), USER=account, LOGNAME=account, DISPLAY=display,
                                    TMPDIR=str(tmp), WINEPREFIX=str(prefix), WINEARCH=kind, WINEDEBUG="-all",
                                    WINEDLLOVERRIDES="mscoree,mshtml="))
        for argv in ([LOADERS[kind], "wineboot", "-i"], [WINE_SERVER, "-w"]):
            done = subprocess.run(wine.command(accounts.as_account(account, build) + argv), env=env,
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=out, timeout=300)
            if done.returncode:
                raise RuntimeError("wineboot failed in %s:\n%s" % (build, log.read_text(errors="replace")))
    (build / "xvfb.log").unlink()
    users = prefix / "drive_c" / "users" / account
    if not (users / "AppData" / "Roaming").is_dir():
        raise RuntimeError("wineboot made no %s/AppData/Roaming:\n%s" % (users, log.read_text(errors="replace")))
    fonts = prefix / "drive_c" / "windows" / "Fonts"
    for name in FONTS:
        shutil.copy(wine.path("/usr/share/wine/fonts") / name, fonts / name)
    accounts.give(account, *(fonts / name for name in FONTS))
    _relative_home_links(prefix, home, account)
    subprocess.run([COMPILERS[kind], "-O2", "-s", "-o", str(build / "desktop-keeper.exe"),
                    str(HERE / "desktop-keeper.c")], check=True)
    # Debian's Wine names its server folder, under TMPDIR, in this file: each
    # run must get one of its own.
    (prefix / "wineserver").unlink(missing_ok=True)
    shutil.rmtree(tmp)


def _relative_home_links(prefix, home, account):
    """Absolute links to the template's home would be shared by every run."""
    for top, folders, files in os.walk(prefix):  # not into links: z: is /
        for name in folders + files:
            path = pathlib.Path(top) / name
            if not path.is_symlink():
                continue
            target = pathlib.Path(os.readlink(path))
            if target == home or home in target.parents:
                path.unlink()
                path.symlink_to(os.path.relpath(target, path.parent))
                accounts.give(account, path)
            elif prefix.parent in target.parents:
                raise RuntimeError("%s links into the template's build: %s" % (path, target))
