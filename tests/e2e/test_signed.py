"""Signing with a throwaway self-signed code-signing certificate, made here
and deleted afterwards, through the build's own script (scripts/sign.sh) and
through the build itself (SIGN_PKCS12): the signature verifies against that
certificate, names the program, keeps a valid PE checksum and leaves the
program's bytes as they were; the signed copy installs under Wine; a byte
flipped after signing fails both the signature and the installer's own
start-up check. The password reaches no output."""

import os
import pathlib
import re
import secrets
import shutil
import subprocess
import tempfile
import time

import pefile
import pytest

import driver
from end_to_end import read_pack
from views import wait_finished_view
from flip_pack_byte import damaged_copy

SOURCE = pathlib.Path(__file__).resolve().parents[2]


class Signer:
    def __init__(self, folder, password):
        self.folder = folder
        self.password = password
        self.cert = folder / "cert.pem"
        self.p12 = folder / "signer.p12"


@pytest.fixture
def signer(required):
    """A throwaway certificate (cert.pem) and its key in a PKCS#12 file with a
    random password, in a folder only this account reads, deleted
    afterwards."""
    work = pathlib.Path(required("work"))
    work.mkdir(parents=True, exist_ok=True)
    folder = pathlib.Path(tempfile.mkdtemp(prefix="signed.", dir=work))
    try:
        made = Signer(folder, secrets.token_hex(16))
        key = folder / "key.pem"
        rc, said = run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=Quorvel test signer", "-addext", "keyUsage=critical,digitalSignature",
                        "-addext", "extendedKeyUsage=codeSigning", "-keyout", key, "-out", made.cert])
        assert rc == 0, "openssl makes a self-signed code-signing certificate:\n" + said
        rc, said = run(["openssl", "pkcs12", "-export", "-inkey", key, "-in", made.cert, "-out", made.p12,
                        "-passout", "env:SIGN_PASSWORD"], SIGN_PASSWORD=made.password)
        assert rc == 0, "openssl makes the PKCS#12 file:\n" + said
        key.unlink()
        yield made
    finally:
        shutil.rmtree(folder)
        try:
            work.rmdir()
        except OSError:
            pass  # another test's files are there


def run(command, **env):
    """Runs command to its end: (exit code, stdout and stderr as text)."""
    done = subprocess.run(list(map(str, command)), env={**os.environ, **env}, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


def sign(required, signer, exe, password):
    return run(["bash", required("sign_script"), signer.p12, exe], SIGN_PASSWORD=password)


def assert_verifies(signer, exe, log):
    """osslsigncode accepts the signature against the certificate: SHA-256,
    the program's name as its description; the file keeps a valid PE
    checksum."""
    rc, said = run(["osslsigncode", "verify", "-CAfile", signer.cert, "-in", exe])
    log.write_text(said)
    assert rc == 0, "osslsigncode verify accepts it against the certificate:\n" + said
    assert re.search(r"^Signature verification: ok$", said, re.M), said
    assert re.search(r"^Message digest algorithm *: SHA256$", said, re.M), said
    assert re.search(r"Text description: Quorvel Brimlet Pack$", said, re.M), said
    pe = pefile.PE(str(exe), fast_load=True)
    assert pe.OPTIONAL_HEADER.DATA_DIRECTORY[4].Size > 0, "it carries a signature"
    assert pe.OPTIONAL_HEADER.CheckSum == pe.generate_checksum(), "its PE checksum is valid"
    pe.close()


def without_signature(exe, folder):
    bare = folder / "unsigned.exe"
    rc, said = run(["osslsigncode", "remove-signature", "-in", exe, "-out", bare])
    assert rc == 0, said
    return bare.read_bytes()


def assert_password_absent(password, text, what):
    # Counted first: a failed assert shows its operands, and must not show it.
    found = text.count(password)
    assert found == 0, "the password is in %s" % what


def test_signed(required, signer, artifacts):
    """sign.sh signs a copy with the password from the environment; a wrong
    password signs nothing and leaves the file as it was."""
    installer_exe = required("installer")
    built = pathlib.Path(installer_exe).read_bytes()
    signed = signer.folder / "QuorvelBrimletPack.exe"
    shutil.copy(installer_exe, signed)
    rc, said = sign(required, signer, signed, signer.password)
    assert_password_absent(signer.password, said, "sign.sh's output")
    assert rc == 0, "sign.sh signs with the password from the environment:\n" + said
    assert_verifies(signer, signed, artifacts / "verify.log")
    assert without_signature(signed, signer.folder) == built, "without its signature the copy is the installer as built"

    wrong = signer.folder / "wrong.exe"
    shutil.copy(installer_exe, wrong)
    rc, said = sign(required, signer, wrong, "not-" + signer.password)
    assert_password_absent("not-" + signer.password, said, "sign.sh's output")
    assert rc != 0, "a wrong password fails the signing"
    assert wrong.read_bytes() == built, "a failed signing leaves the file unchanged"


@pytest.fixture
def signed_copy(required, signer, e2e):
    """A copy of the installer signed by sign.sh, where Wine reads it."""
    signed = e2e.wine.folder / "QuorvelBrimletPack.exe"
    shutil.copy(e2e.installer_exe, signed)
    rc, said = sign(required, signer, signed, signer.password)
    assert_password_absent(signer.password, said, "sign.sh's output")
    assert rc == 0, said
    e2e.wine.give(signed)
    return signed


def test_signed_installs(e2e, signed_copy):
    """The signed copy installs the whole pack byte for byte, deletes the
    pages and shows the finished view, with no box."""
    e2e.folders.make(e2e.wine)
    e2e.installer.exe = signed_copy
    e2e.installer.start()
    driver.wait_form(e2e.probe, e2e.screen, 60)
    origin = driver.form_origin(e2e.probe)
    assert origin == driver.FORM_RECT[:2], "the window's place"
    driver.wait_run_done(e2e.probe, e2e.folders, 30)
    wait_finished_view(e2e.screen, origin).save(e2e.installer.log.with_name("finished.png"))
    driver.assert_whole_pack_installed(e2e)


def test_signed_flipped(e2e, signer, signed_copy):
    """A byte flipped after signing fails the signature, and the installer's
    own check: the damaged box, no window, exit code 4, nothing made."""
    flipped = e2e.wine.folder / "flipped" / signed_copy.name
    flipped.parent.mkdir()
    damaged_copy(signed_copy, e2e.pack.folder, flipped)
    e2e.wine.give(flipped.parent)
    rc, said = run(["osslsigncode", "verify", "-CAfile", signer.cert, "-in", flipped])
    (e2e.artifacts / "verify-flipped.log").write_text(said)
    assert rc != 0, "osslsigncode verify refuses the copy flipped after signing:\n" + said

    e2e.installer.exe = flipped
    driver.assert_refused_as_damaged(e2e)


# Configure, a build of the installer alone and signing: a few minutes at most
# on two busy cores.
@pytest.mark.timeout(385)
def test_signed_at_build(required, signer, artifacts):
    """The build signs the installer right after linking it when given
    SIGN_PKCS12, the password in the environment only: the exe verifies
    against the certificate, is the lane's installer once its signature is
    off, and no log or file of the build holds the password."""
    installer_exe = required("installer")
    pack = read_pack(required("pack"))
    folder = pathlib.Path(required("work")) / "signed-at-build"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    build = folder / "build"
    configure = ["cmake", "-S", SOURCE, "-B", build, "-G", "Ninja",
                 "-DCMAKE_TOOLCHAIN_FILE=" + required("toolchain"),
                 "-DCMAKE_BUILD_TYPE=" + required("build_type"),
                 "-DPAYLOAD_DIR=%s" % pack.folder.parent, "-DQV_WINDOWS_TESTS=OFF",
                 "-DQV_HOST_TOOLS=" + required("host_tools"),
                 "-DSIGN_PKCS12=%s" % signer.p12]
    started = time.monotonic()
    logs = []
    for name, command in [("configure", configure),
                          ("build", ["cmake", "--build", build, "--target", "QuorvelBrimletPack", "--verbose"])]:
        rc, said = run(command, SIGN_PASSWORD=signer.password)
        (artifacts / (name + ".log")).write_text(said)
        logs.append(said)
        assert_password_absent(signer.password, said, "the %s log" % name)
        assert rc == 0, "the %s ends with %d:\n%s" % (name, rc, said[-4000:])
    (artifacts / "took.txt").write_text("%.0f s\n" % (time.monotonic() - started))
    exe = build / "src" / "QuorvelBrimletPack.exe"
    # The log shows the signing command and its end: the check above saw
    # every command line the build ran.
    assert "scripts/sign.sh %s %s" % (signer.p12, exe) in logs[1], "the build runs sign.sh"
    assert "signed %s" % exe in logs[1], "sign.sh signs the exe the build made"

    assert_verifies(signer, exe, artifacts / "verify.log")
    assert without_signature(exe, folder) == pathlib.Path(installer_exe).read_bytes(), \
        "without its signature it is the lane's installer"
    secret = signer.password.encode()
    holding = [str(path.relative_to(folder)) for path in folder.rglob("*")
               if path.is_file() and not path.is_symlink() and secret in path.read_bytes()]
    assert holding == [], "no file of the build holds the password"
    # Kept for a look when a check fails.
    shutil.rmtree(folder)
