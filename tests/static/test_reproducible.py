"""The same sources give the same installer, byte for byte, whoever builds
them, whenever and wherever: the second build runs as another account, ten
years later by its clock, from a copy of the tree at another path, and only
the installer's own bytes are compared (a signature is taken off first).

The copy lives in a folder of the test's own under /tmp, which it removes:
the checkout may lie below a folder closed to that account (a home folder of
mode 0700), and no folder outside the tree has its mode changed for it."""

import os
import pathlib
import pwd
import shutil
import subprocess
import tempfile

import pefile

from tree import copy_tree

TEN_YEARS_ON = "+3653d"


def account_ids(account):
    try:
        entry = pwd.getpwnam(account)
    except KeyError:
        # Another test may make it at the same moment: whichever does, it is there.
        subprocess.run(["useradd", "-m", account], capture_output=True)
        entry = pwd.getpwnam(account)
    return entry.pw_uid, entry.pw_gid


def give_to(account, folder):
    uid, gid = account_ids(account)
    os.chown(folder, uid, gid)
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            os.lchown(os.path.join(root, name), uid, gid)


def run(command, log):
    """Runs the command, keeps its output in log and returns it; a failure
    shows its end."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    log.write_text(done.stdout)
    assert done.returncode == 0, "%s ended with %d:\n%s" % (" ".join(command), done.returncode, done.stdout[-4000:])
    return done.stdout


def unsigned(exe, folder):
    """The exe without its signature, if it has one."""
    if not pefile.PE(str(exe), fast_load=True).OPTIONAL_HEADER.DATA_DIRECTORY[4].Size:
        return exe
    bare = folder / "unsigned.exe"
    subprocess.run(["osslsigncode", "remove-signature", "-in", str(exe), "-out", str(bare)],
                   check=True, capture_output=True)
    return bare


def first_differences(ours, again, count=20):
    return [(offset, a, b) for offset, (a, b) in enumerate(zip(ours, again)) if a != b][:count]


# The tools the installer's build runs; the second build takes copies.
HOST_TOOLS = ("formc", "packrc")


def test_second_build_gives_the_same_bytes(exe_path, second_build):
    built = pathlib.Path(exe_path)
    logs = second_build.logs
    shutil.rmtree(logs, ignore_errors=True)
    logs.mkdir(parents=True)
    folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-second-build.", dir="/tmp"))
    try:
        copy = folder / "source"
        copy_tree(second_build.source, copy)
        tools = folder / "host-tools"
        tools.mkdir()
        for tool in HOST_TOOLS:
            shutil.copy2(second_build.host_tools / tool, tools / tool)
        give_to(second_build.account, folder)

        def elsewhen(*command):
            return ["/usr/sbin/runuser", "-u", second_build.account, "--", "faketime", "-f", TEN_YEARS_ON, *command]

        assert run(elsewhen("id", "-un"), logs / "who.log").strip() == second_build.account
        year = run(["date", "+%Y"], logs / "when.log").strip()
        assert run(elsewhen("date", "+%Y"), logs / "when.log").strip() != year, "the second build's clock did not move"

        configure = [argument.replace("@SOURCE@", str(copy)) for argument in second_build.configure]
        run(elsewhen("cmake", "-S", str(copy), "-B", str(folder / "build"), *configure, "-DQV_HOST_TOOLS=%s" % tools),
            logs / "configure.log")
        run(elsewhen("cmake", "--build", str(folder / "build"), "--target", built.stem), logs / "build.log")

        ours = unsigned(built, logs).read_bytes()
        again_exe = folder / "build" / "src" / built.name
        again = again_exe.read_bytes()
        if again != ours:
            shutil.copy(again_exe, logs / ("again-" + built.name))  # kept for a look
        assert again == ours, "the second build (%d bytes, kept in %s) differs from %s (%d bytes); first " \
            "differing bytes (offset, ours, again): %s" % (len(again), logs, built, len(ours),
                                                           first_differences(ours, again))
    finally:
        shutil.rmtree(folder)
