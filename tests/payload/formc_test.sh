#!/usr/bin/env bash
# The window description takes its logo from the payload folder it is given,
# not from the repository's payload, and what it compiles reads back the same.
set -u
formc=$1 desc=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
mkdir -p "$work/payload/logo"
logo="stand-in logo $$ $RANDOM"
printf '%s' "$logo" >"$work/payload/logo/logo.bmp"
if ! out=$("$formc" "$desc" "$work/payload" "$work/form.bin" 2>&1); then
  failed=1; echo "FAILED: compiling with a payload of its own: $out"
elif ! grep -qaF -- "#${#logo}:$logo" "$work/form.bin"; then
  failed=1; echo "FAILED: the compiled description does not hold that payload's logo"
# The program reads the compiled form with the same reader as formc.
elif ! out=$("$formc" "$work/form.bin" "$work/payload" "$work/again.bin" 2>&1); then
  failed=1; echo "FAILED: the compiled description does not read back: $out"
elif ! cmp -s "$work/form.bin" "$work/again.bin"; then
  failed=1; echo "FAILED: the compiled description reads back changed"
fi
rm "$work/payload/logo/logo.bmp"
out=$("$formc" "$desc" "$work/payload" "$work/form.bin" 2>&1); rc=$?
if [ "$rc" -ne 1 ] || ! grep -qF -- "cannot read $work/payload/logo/logo.bmp" <<<"$out"; then
  failed=1; echo "FAILED: a payload without a logo (exit $rc): $out"
fi
[ "$failed" -eq 0 ] && echo "passed"
[ "$failed" -eq 0 ]
