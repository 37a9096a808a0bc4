#!/usr/bin/env bash
# Builds everything and runs every test: the pure rules and build tools here,
# then the two Windows lanes, each with its own build, stage, Wine prefixes
# and displays: x86 (the installer users get, in 32-bit Wine) and x64 (in
# 64-bit Wine), each with its Windows tests, the installer end to end and the
# static checks of its executable.
#
# The command uses as many cores as the machine has, and no more: the two
# Windows builds share them, then each test run has them all. The native
# tests all compute: one slot of ctest's each, a core. A Windows lane's slots
# are half cores, two per core: a Wine test mostly waits for the program
# under test and takes one, a test that computes claims two for each core it
# keeps busy (busy_cores() in CMakeLists.txt), and a build inside a test runs
# on that many cores.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step's time goes to the log.
took() { echo "== $1 took $((SECONDS - $2)) s"; }
cores=$(nproc)
half=$(( cores > 1 ? cores / 2 : 1 ))
t=$SECONDS
bash scripts/setup.sh
# The second Windows the x64 lane's Windows tests also run on (label wine10).
bash scripts/setup-debian13-root.sh
took setup "$t"
t=$SECONDS
CMAKE_BUILD_PARALLEL_LEVEL=$cores bash scripts/build.sh native
# The two Windows builds side by side, on half the cores each: their
# single-threaded link-time optimised links and Wine-run test discovery
# leave cores idle otherwise. Each log is printed once both have ended. They
# take the build tools for this machine from the native build just made,
# rather than each building its own.
mkdir -p build
build_pids=()
for lane in x86 x64; do
  CMAKE_BUILD_PARALLEL_LEVEL=$half QV_HOST_TOOLS="$PWD/build/native" \
    bash scripts/build.sh "$lane" >"build/$lane.build.log" 2>&1 &
  build_pids+=($!)
done
built=0
for pid in "${build_pids[@]}"; do wait "$pid" || built=1; done
for lane in x86 x64; do
  echo "== build: $lane"
  cat "build/$lane.build.log"
done
[ "$built" -eq 0 ] || exit 1
took "builds" "$t"
# Outside the tree the tests only use /tmp: a template Wine prefix per kind,
# the stage of what Wine reads (tests/harness/stage.py), and two empty mount
# points for the namespaces each test runs Wine in (tests/harness/isolated.py).
# They run Wine as the ordinary account qvwine, made when missing (root
# ignores read-only files).
status=0
# A failed test's own output goes to the log: a run that fails once on a
# busy machine cannot be asked again.
for preset in native x86 x64; do
  echo "== tests: $preset"
  t=$SECONDS
  slots=$cores
  [ "$preset" = native ] || slots=$((2 * cores))
  ctest --preset "$preset" -j "$slots" --output-on-failure || status=1
  took "tests: $preset" "$t"
done
exit "$status"
