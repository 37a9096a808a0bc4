#!/usr/bin/env bash
# Usage: reproduce.sh SOURCE_DIR BUILD_DIR BUILT_EXE -- CMAKE_CONFIGURE_ARGS...
#
# Builds the installer a second time, from a fresh configure in BUILD_DIR,
# and compares its bytes with BUILT_EXE, the main build's installer: two
# builds of the same sources in two folders must give the same file. A
# signed BUILT_EXE is compared without its signature. BUILD_DIR is removed
# when the bytes agree and kept for a look when they do not.
set -euo pipefail
source_dir=${1:?usage: reproduce.sh SOURCE_DIR BUILD_DIR BUILT_EXE -- CMAKE_ARGS...}
build_dir=${2:?}
built=${3:?}
shift 3
[ "${1:-}" = -- ] && shift

rm -rf "$build_dir"
cmake -S "$source_dir" -B "$build_dir" "$@" >"$build_dir.configure.log" 2>&1 ||
    { cat "$build_dir.configure.log"; exit 1; }
rm -f "$build_dir.configure.log"
target=$(basename "$built" .exe)
cmake --build "$build_dir" --target "$target" >"$build_dir/build.log" 2>&1 ||
    { cat "$build_dir/build.log"; exit 1; }
again=$build_dir/src/$target.exe

# The certificate table's entry in the header's data directories.
signed() {
    /usr/bin/python3 -c 'import pefile, sys
pe = pefile.PE(sys.argv[1], fast_load=True)
sys.exit(0 if pe.OPTIONAL_HEADER.DATA_DIRECTORY[4].Size else 1)' "$1"
}
expected=$built
if signed "$built"; then
    expected=$build_dir/unsigned.exe
    osslsigncode remove-signature -in "$built" -out "$expected" >/dev/null
    echo "the main build's installer is signed: compared without its signature"
fi

if cmp -s "$expected" "$again"; then
    echo "ok - $again is byte-identical to $built ($(stat -c %s "$again") bytes)"
    rm -rf "$build_dir"
    exit 0
fi
echo "FAIL - $again differs from $built"
echo "sizes: $(stat -c %s "$expected") and $(stat -c %s "$again"); first differing bytes (offset, octal values):"
cmp -l "$expected" "$again" | head -20
exit 1
