"""The two Windows the tests run on: Debian 12's Wine 8, the machine's own,
where every program starts elevated, and Debian 13's Wine 10, in a root of
its own (scripts/setup-debian13-root.sh), where programs start with a
limited token as under UAC.

A Wine in a root runs each program through chroot. The root is shared by
every test and never written: in the test's own mount namespace
(isolated.py) it gets a /proc and a /tmp of the namespace's own, and each
folder a run needs (its own folder, its template, the stage) is bound into
it at the same path, so that a path means the same inside and out.
"""

import os
import pathlib
import subprocess

# The Wine the harness runs by default, and where the other one's root is.
CHOSEN = "QV_WINE_SYSTEM"
ROOT = pathlib.Path(os.environ.get("QV_DEBIAN13_ROOT", "/var/cache/qv-debian13-root"))


class NoRoot(Exception):
    pass


class Wine:
    def __init__(self, name, root=None):
        self.name = name
        self.root = root

    def path(self, path):
        """Where the machine sees a file of this Wine's own (its fonts, its
        loader)."""
        return pathlib.Path(path) if self.root is None else self.root / pathlib.Path(path).relative_to("/")

    def command(self, argv):
        """argv run in this Wine's system."""
        return list(argv) if self.root is None else ["/usr/sbin/chroot", str(self.root), *argv]

    def environment(self, env):
        """env as this Wine's programs get it. Debian 13's wineserver
        crashes (a double free) whenever TMPDIR is set; its server folder
        then goes under the root's /tmp, which is the namespace's own."""
        env = dict(env)
        if self.root is not None:
            env.pop("TMPDIR", None)
        return env

    def enter(self, *folders):
        """Makes folders (under /tmp) reachable at the same path inside this
        Wine's root, in this mount namespace; nothing for the machine's own
        Wine. A folder's mounts come along (a run's prefix)."""
        if self.root is None:
            return
        if not (self.root / ".qv-stamp").is_file():
            raise NoRoot("no Debian 13 root at %s: scripts/setup-debian13-root.sh makes it" % self.root)
        mounted = _mounts()
        if str(self.root / "proc") not in mounted:
            subprocess.run(["mount", "-t", "proc", "proc", str(self.root / "proc")], check=True)
            subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", str(self.root / "tmp")], check=True)
        for folder in folders:
            folder = pathlib.Path(folder)
            if pathlib.Path("/tmp") not in folder.parents:
                raise ValueError("only folders under /tmp enter the root, not %s" % folder)
            inside = self.path(folder)
            if str(inside) in mounted:
                continue
            inside.mkdir(parents=True, exist_ok=True)
            subprocess.run(["mount", "--rbind", str(folder.resolve()), str(inside)], check=True)

    def leave(self, folder):
        """Undoes enter(folder): the folder's mounts inside the root hold
        it, so it cannot be deleted before."""
        if self.root is not None and str(self.path(folder)) in _mounts():
            subprocess.run(["umount", "-R", "-l", str(self.path(folder))], check=True)

    def stamp(self):
        """What this Wine is, for its templates' stamps."""
        return "" if self.root is None else (self.root / ".qv-stamp").read_text()


OWN = Wine("debian12")
WINES = {"debian12": OWN, "debian13": Wine("debian13", ROOT)}


def named(name=None):
    """The Wine of that name; by default the one QV_WINE_SYSTEM names, else
    the machine's own."""
    return WINES[name or os.environ.get(CHOSEN) or "debian12"]


def _mounts():
    with open("/proc/self/mounts") as mounts:
        return {line.split()[1] for line in mounts}
