#!/bin/bash
# Usage: signed.sh INSTALLER
#
# Signing through the build's own script (scripts/sign.sh) with a throwaway
# self-signed code-signing certificate, made here and deleted afterwards:
# the signature verifies against that certificate, names the program, keeps
# a valid PE checksum and leaves the program's bytes as they were; the signed
# copy installs under Wine (install.sh); a byte flipped after signing fails
# both the signature and the installer's own start-up check (damaged.sh).
# The password reaches no output. Environment: QV_SIGN_SCRIPT, QV_HARNESS,
# QV_WORK_PARENT (a folder in the build tree for the test's files), and for
# the scripts run under Wine QV_PROBE, QV_PACK, QV_ARTIFACTS.
set -uo pipefail
installer=${1:?usage: signed.sh INSTALLER}
: "${QV_SIGN_SCRIPT:?}" "${QV_HARNESS:?}" "${QV_WORK_PARENT:?}" "${QV_PROBE:?}" "${QV_PACK:?}" "${QV_ARTIFACTS:?}"
e2e=$(dirname "$0")

. "$e2e/checks.sh"
finish() { report; }

mkdir -p "$QV_WORK_PARENT" "$QV_ARTIFACTS"
work=$(mktemp -d "$QV_WORK_PARENT/signed.XXXXXX") || fatal "a folder for the test's files"
trap 'rm -rf "$work"; rmdir "$QV_WORK_PARENT" 2>/dev/null' EXIT
chmod 700 "$work"

# --- a throwaway certificate and its password ---------------------------------
password=$(openssl rand -hex 16)
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Quorvel test signer" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$work/key.pem" -out "$work/cert.pem" >"$work/openssl.log" 2>&1 ||
    { cat "$work/openssl.log"; fatal "openssl makes a self-signed code-signing certificate"; }
SIGN_PASSWORD=$password openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" \
    -out "$work/signer.p12" -passout env:SIGN_PASSWORD || fatal "openssl makes the PKCS#12 file"

# --- signing -------------------------------------------------------------------
signed=$work/QuorvelBrimletPack.exe
cp "$installer" "$signed"
SIGN_PASSWORD=$password bash "$QV_SIGN_SCRIPT" "$work/signer.p12" "$signed" >"$work/sign.log" 2>&1
check "sign.sh signs with the password from the environment" test $? -eq 0
cat "$work/sign.log"
check "the password is not in sign.sh's output" test "$(grep -c "$password" "$work/sign.log")" -eq 0

osslsigncode verify -CAfile "$work/cert.pem" -in "$signed" >"$work/verify.log" 2>&1
check "osslsigncode verify accepts the signed copy against the certificate" test $? -eq 0
cp "$work/verify.log" "$QV_ARTIFACTS/verify.log"
check "the signature verifies" grep -q "^Signature verification: ok" "$work/verify.log"
check "the digest is SHA-256" grep -q "Message digest algorithm *: SHA256" "$work/verify.log"
check "the signature names the program" grep -q "Text description: Quorvel Brimlet Pack$" "$work/verify.log"
checksum=$(/usr/bin/python3 -c 'import pefile, sys
pe = pefile.PE(sys.argv[1], fast_load=True)
print(pe.OPTIONAL_HEADER.CheckSum == pe.generate_checksum(), pe.OPTIONAL_HEADER.DATA_DIRECTORY[4].Size > 0)' "$signed")
check "the signed copy carries a signature and a valid PE checksum" test "$checksum" = "True True"
osslsigncode remove-signature -in "$signed" -out "$work/unsigned.exe" >/dev/null 2>&1
check "without its signature the copy is the installer as built" cmp -s "$installer" "$work/unsigned.exe"

# A wrong password signs nothing and leaves the file as it was.
cp "$installer" "$work/wrong.exe"
SIGN_PASSWORD=not-$password bash "$QV_SIGN_SCRIPT" "$work/signer.p12" "$work/wrong.exe" >"$work/wrong.log" 2>&1
check "a wrong password fails the signing" test $? -ne 0
check "and leaves the file unchanged" cmp -s "$installer" "$work/wrong.exe"
check "the wrong password is not in the output either" test "$(grep -c "not-$password" "$work/wrong.log")" -eq 0
rm -f "$work/key.pem" "$work/signer.p12"

# --- the signed copy under Wine ----------------------------------------------------
run_e2e() {  # run_e2e NAME SCRIPT INSTALLER ARGS...
    local name=$1 script=$2 exe=$3
    shift 3
    QV_INSTALLER=$exe QV_ARTIFACTS=$QV_ARTIFACTS/$name "$QV_HARNESS" /bin/bash "$e2e/$script" "$@" \
        >"$work/$name.log" 2>&1
    local rc=$?
    sed 's/^/       /' "$work/$name.log"
    return $rc
}
run_e2e install install.sh "$signed" whole
check "the signed copy installs the pack (install.sh whole)" test $? -eq 0

# --- a byte flipped after signing -------------------------------------------------
flipped=$work/flipped/QuorvelBrimletPack.exe
mkdir "$work/flipped"
/usr/bin/python3 "$e2e/flip_pack_byte.py" "$signed" "$QV_PACK" "$flipped" || fatal "a flipped copy is made"
osslsigncode verify -CAfile "$work/cert.pem" -in "$flipped" >"$work/verify-flipped.log" 2>&1
check "osslsigncode verify refuses the copy flipped after signing" test $? -ne 0
run_e2e damaged damaged.sh "$flipped" as-given
check "the installer's own check refuses it (damaged.sh)" test $? -eq 0
finish
