#!/usr/bin/env bash
# Builds everything and runs every test: the pure rules and build tools here,
# the Windows tests and the installer end to end under Wine (x64), and the
# static checks of both executables.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh native x64 x86
status=0
for preset in native x86 x64; do
  echo "== tests: $preset"
  ctest --preset "$preset" -j 2 || status=1
done
exit "$status"
