#!/usr/bin/env bash
# Runs the short-write test with drive Q: on a 64 KiB file system, so that a
# second copy of a 46 KiB item runs out of space part way. Needs root.
set -euo pipefail
exe=$1
full=$QV_RUN_DIR/full
mkdir -p "$full"
mount -t tmpfs -o size=64k tmpfs "$full"
trap 'umount "$full"' EXIT
[ -n "$QV_WINE_ACCOUNT" ] && chown "$QV_WINE_ACCOUNT" "$full"
ln -s "$full" "$WINEPREFIX/dosdevices/q:"
out=$QV_RUN_DIR/out
$QV_WINE_RUN "$QV_WINE" "$exe" </dev/null >"$out" 2>&1 && rc=0 || rc=$?
tr -d '\r' <"$out"
exit "$rc"
