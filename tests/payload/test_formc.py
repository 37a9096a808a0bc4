"""The window description takes its logo from the payload folder it is given,
not from the repository's payload, and what it compiles reads back the same."""

import subprocess
import uuid

import pytest


def compile_form(formc, source, payload, output):
    """formc's exit code and what it said (stdout and stderr together)."""
    done = subprocess.run([formc, source, payload, output], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=60)
    return done.returncode, done.stdout


@pytest.fixture
def own_payload(tmp_path):
    """A payload folder whose logo is a text found nowhere else."""
    payload = tmp_path / "payload"
    (payload / "logo").mkdir(parents=True)
    logo = ("stand-in logo %s" % uuid.uuid4()).encode("ascii")
    (payload / "logo" / "logo.bmp").write_bytes(logo)
    return payload, logo


def test_logo_comes_from_the_given_payload(formc, form_source, own_payload, tmp_path):
    payload, logo = own_payload
    form = tmp_path / "form.bin"
    code, said = compile_form(formc, form_source, payload, form)
    assert code == 0, said
    stored = b"#%d:%s" % (len(logo), logo)       # bytes are stored as #<length>:<bytes>
    compiled = form.read_bytes()
    assert stored in compiled


def test_compiled_form_reads_back_the_same(formc, form_source, own_payload, tmp_path):
    payload, _ = own_payload
    form, again = tmp_path / "form.bin", tmp_path / "again.bin"
    code, said = compile_form(formc, form_source, payload, form)
    assert code == 0, said
    # The program reads the compiled form with the same reader as formc.
    code, said = compile_form(formc, form, payload, again)
    assert code == 0, said
    assert again.read_bytes() == form.read_bytes()


def test_payload_without_logo_is_refused(formc, form_source, own_payload, tmp_path):
    payload, _ = own_payload
    logo = payload / "logo" / "logo.bmp"
    logo.unlink()
    code, said = compile_form(formc, form_source, payload, tmp_path / "form.bin")
    assert code == 1, said
    assert "cannot read %s" % logo in said
