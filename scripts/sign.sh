#!/usr/bin/env bash
# Usage: sign.sh PKCS12 EXE [TIMESTAMP_URL [INFO_URL]]
#
# Signs EXE in place with the code-signing certificate and key in PKCS12
# (Authenticode, SHA-256, the program's name as the signature's
# description). The PKCS12 file's password comes from the environment
# variable SIGN_PASSWORD only: it is handed to osslsigncode through a pipe,
# so it is on no command line that a build or `ps` shows, and in no file.
# TIMESTAMP_URL: an RFC 3161 time-stamp server (needs the network), so that
# the signature stays valid after the certificate expires. INFO_URL: the
# web address the signature names for the program.
set -euo pipefail
pkcs12=${1:?usage: sign.sh PKCS12 EXE [TIMESTAMP_URL [INFO_URL]]}
exe=${2:?usage: sign.sh PKCS12 EXE [TIMESTAMP_URL [INFO_URL]]}
timestamp_url=${3:-}
info_url=${4:-}

args=(sign -pkcs12 "$pkcs12" -h sha256 -n "Quorvel Brimlet Pack")
[ -n "$info_url" ] && args+=(-i "$info_url")
[ -n "$timestamp_url" ] && args+=(-ts "$timestamp_url")

# osslsigncode writes a new file only; the signed copy replaces EXE once it
# is whole, so a failure leaves EXE as it was.
work=$(mktemp -d "$(dirname "$exe")/.signing.XXXXXX")
trap 'rm -rf "$work"' EXIT
signed=$work/signed.exe
# An empty password is given by leaving -readpass out (osslsigncode refuses
# an empty password file).
if [ -n "${SIGN_PASSWORD:-}" ]; then
    osslsigncode "${args[@]}" -readpass <(printf '%s' "$SIGN_PASSWORD") -in "$exe" -out "$signed" >"$work/log" 2>&1 ||
        { cat "$work/log" >&2; echo "sign.sh: cannot sign $exe" >&2; exit 1; }
else
    osslsigncode "${args[@]}" -in "$exe" -out "$signed" >"$work/log" 2>&1 ||
        { cat "$work/log" >&2; echo "sign.sh: cannot sign $exe" >&2; exit 1; }
fi

# The installer checks its own PE checksum at start-up. osslsigncode 2.9
# writes the checksum of the signed file; should a version not, write it
# here (the checksum is not part of what the signature covers).
/usr/bin/python3 - "$signed" <<'PY'
import sys
import pefile

pe = pefile.PE(sys.argv[1], fast_load=True)
if pe.OPTIONAL_HEADER.CheckSum != pe.generate_checksum():
    pe.OPTIONAL_HEADER.CheckSum = pe.generate_checksum()
    data = pe.write()
    pe.close()
    with open(sys.argv[1], "wb") as f:
        f.write(data)
PY
chmod --reference="$exe" "$signed"
mv -f "$signed" "$exe"
echo "signed $exe"
