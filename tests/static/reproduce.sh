#!/usr/bin/env bash
# Usage: reproduce.sh SOURCE_DIR BUILD_DIR BUILT_EXE -- CMAKE_CONFIGURE_ARGS...
#
# Builds the installer a second time, from a copy of SOURCE_DIR's files
# (those git tracks or would: BUILD_DIR/source) and a fresh configure in
# BUILD_DIR/build, and compares its bytes with BUILT_EXE, the main build's
# installer: the same sources in any source and build folders must give the
# same file. "@SOURCE@" in CMAKE_CONFIGURE_ARGS stands for the copy. A
# signed BUILT_EXE is compared without its signature. BUILD_DIR is removed
# when the bytes agree and kept for a look when they do not.
set -euo pipefail
source_dir=${1:?usage: reproduce.sh SOURCE_DIR BUILD_DIR BUILT_EXE -- CMAKE_ARGS...}
build_dir=${2:?}
built=${3:?}
shift 3
[ "${1:-}" = -- ] && shift

rm -rf "$build_dir"
copy=$build_dir/source
mkdir -p "$copy"
# Files deleted in the work tree are still listed: only those there are copied.
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    xargs -0 cp --parents -t "$copy") ||
    { echo "cannot copy the source tree $source_dir (a git work tree?)"; exit 1; }
args=("${@//@SOURCE@/$copy}")
cmake -S "$copy" -B "$build_dir/build" "${args[@]}" >"$build_dir/configure.log" 2>&1 ||
    { cat "$build_dir/configure.log"; exit 1; }
target=$(basename "$built" .exe)
cmake --build "$build_dir/build" --target "$target" >"$build_dir/build.log" 2>&1 ||
    { cat "$build_dir/build.log"; exit 1; }
again=$build_dir/build/src/$target.exe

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
{ cmp -l "$expected" "$again" || true; } | head -20
exit 1
