#!/bin/bash
# Usage: wine-emulator.sh EXE ARGS...
#
# For CMAKE_CROSSCOMPILING_EMULATOR: runs a Windows EXE under Wine in a
# fresh prefix and display (with-wine.sh; its settings apply), prints the
# EXE's stdout (carriage returns removed, so gtest_discover_tests can parse
# --gtest_list_tests) and stderr once it has ended, and exits with its code.
set -uo pipefail

if [ "${1:-}" != --in-run ]; then
    [ $# -ge 1 ] || { echo "usage: wine-emulator.sh EXE ARGS..." >&2; exit 125; }
    exec "$(dirname "$(realpath "$0")")/with-wine.sh" "$(realpath "$0")" --in-run "$@"
fi
shift

# Run as another account, Wine reads a copy in the run's own folder: the
# account may not reach the build folder.
exe=$1
shift
if [ -n "$QV_WINE_RUN" ]; then
    cp -- "$exe" "$QV_RUN_DIR/" || exit 125
    exe=$QV_RUN_DIR/$(basename -- "$exe")
    chmod a+r "$exe"
fi

# Files, not ctest's pipes: Wine's background processes would hold the pipes
# open and every test would wait for them.
out=$QV_RUN_DIR/exe.stdout
err=$QV_RUN_DIR/exe.stderr
$QV_WINE_RUN "$QV_WINE" "$exe" "$@" </dev/null >"$out" 2>"$err"
rc=$?
tr -d '\r' <"$out"
tr -d '\r' <"$err" >&2
exit "$rc"
