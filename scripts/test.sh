#!/usr/bin/env bash
# Builds everything and runs every test: the pure rules and build tools here,
# the Windows tests and the installer end to end under Wine (x64), and the
# static checks of both executables.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh native x64 x86
# The Wine tests run as an ordinary account (root ignores read-only files), so
# that account must be able to reach the build: let everyone pass through the
# folders above the tree (search only, nothing is made readable).
if [ "$(id -u)" -eq 0 ]; then
  dir=$PWD
  while [ "$dir" != / ]; do
    perms=$(stat -c %A "$dir")
    [ "${perms:9:1}" = x ] || [ "${perms:9:1}" = t ] || chmod o+x "$dir"
    dir=$(dirname "$dir")
  done
fi
status=0
for preset in native x86 x64; do
  echo "== tests: $preset"
  ctest --preset "$preset" -j 2 || status=1
done
exit "$status"
