#!/usr/bin/env bash
# Builds everything and runs every test: the pure rules and build tools here,
# the Windows tests and the installer end to end under Wine (x64), and the
# static checks of both executables.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh native x64 x86
# Outside the tree the tests only use /tmp: Wine prefixes (a template per
# account, one copy per test), X displays, and the stage of what Wine reads
# (tests/harness/stage.sh). As root they run Wine as the ordinary account
# qvwine, made when missing (root ignores read-only files).
status=0
for preset in native x86 x64; do
  echo "== tests: $preset"
  # A failed test's own output goes to the log: a run that fails once on a
  # busy machine cannot be asked again.
  ctest --preset "$preset" -j 2 --output-on-failure || status=1
done
exit "$status"
