#!/usr/bin/env bash
# The pack indexer accepts the real pack and refuses copies of it whose
# manifest and files no longer match.
set -u
packrc=$1 pack=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
check() { # what, expected exit (0 or 1), expected words, folder
  local out rc
  out=$("$packrc" "$4" "$work/out.rc" 2>&1); rc=$?
  if [ "$rc" -eq "$2" ] && grep -qF -- "$3" <<<"$out$(cat "$work/out.rc" 2>/dev/null)"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1)); echo "FAILED: $1 (exit $rc): $out"
  fi
  rm -f "$work/out.rc"
}
copy() { rm -rf "$work/pack"; cp -r "$pack" "$work/pack"; }

check "real pack" 0 'X0D63B46DB0DF46FFBF73D516D33BD81C ZIP' "$pack"
copy; rm "$work/pack/{947455a0-ac17-410d-be8c-576ded00416f}.zip"
check "file missing" 1 'names no file of the pack' "$work/pack"
copy; touch "$work/pack/Stray-Clip.mp3"
check "stray file" 1 '"Stray-Clip.mp3" is named by no manifest line' "$work/pack"
copy; printf 'Extra line.mp3\r\n' >>"$work/pack/CONTENTS.txt"; touch "$work/pack/Extra line.mp3"
check "name with a space" 1 'not upper-case letters and digits' "$work/pack"
copy; printf 'con.mp3\r\n' >>"$work/pack/CONTENTS.txt"; touch "$work/pack/con.mp3"
check "device name" 1 '"con.mp3" names the device CON' "$work/pack"
copy; first=$(head -n 1 "$work/pack/CONTENTS.txt" | tr -d '\r'); printf '%s\r\n' "$first" >>"$work/pack/CONTENTS.txt"
check "repeated line" 1 'of an earlier line' "$work/pack"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
