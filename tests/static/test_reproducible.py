"""The same sources give the same installer, byte for byte, whoever builds
them, whenever and wherever: the second build runs as another account, ten
years later by its clock, from a copy of the tree at another path, and only
the installer's own bytes are compared (a signature is taken off first)."""

import os
import pathlib
import pwd
import shutil
import subprocess

import pefile

TEN_YEARS_ON = "+3653d"


def tracked_files(source):
    """The files git tracks or would; one deleted in the work tree is still
    listed, so only those there are taken."""
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            cwd=source, check=True, capture_output=True).stdout.decode()
    return [name for name in listed.split("\0") if name and (source / name).exists()]


def copy_tree(source, copy):
    for name in tracked_files(source):
        (copy / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source / name, copy / name, follow_symlinks=False)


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


def test_second_build_gives_the_same_bytes(exe_path, second_build):
    built = pathlib.Path(exe_path)
    folder = second_build.folder
    shutil.rmtree(folder, ignore_errors=True)
    copy = folder / "source"
    copy_tree(second_build.source, copy)
    give_to(second_build.account, folder)

    def elsewhen(*command):
        return ["/usr/sbin/runuser", "-u", second_build.account, "--", "faketime", "-f", TEN_YEARS_ON, *command]

    assert run(elsewhen("id", "-un"), folder / "who.log").strip() == second_build.account
    year = run(["date", "+%Y"], folder / "when.log").strip()
    assert run(elsewhen("date", "+%Y"), folder / "when.log").strip() != year, "the second build's clock did not move"

    configure = [argument.replace("@SOURCE@", str(copy)) for argument in second_build.configure]
    run(elsewhen("cmake", "-S", str(copy), "-B", str(folder / "build"), *configure), folder / "configure.log")
    run(elsewhen("cmake", "--build", str(folder / "build"), "--target", built.stem), folder / "build.log")

    ours = unsigned(built, folder).read_bytes()
    again = (folder / "build" / "src" / built.name).read_bytes()
    assert again == ours, "the second build (%d bytes) differs from %s (%d bytes); first differing bytes " \
        "(offset, ours, again): %s" % (len(again), built, len(ours), first_differences(ours, again))
    # Kept for a look when the bytes differ.
    shutil.rmtree(folder)

