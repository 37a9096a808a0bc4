#!/usr/bin/env bash
# Builds everything and runs every test: the pure rules and build tools here,
# then the two Windows lanes side by side, each with its own build, stage,
# Wine prefixes and displays: x86 (the installer users get, in 32-bit Wine)
# and x64 (in 64-bit Wine), each with its Windows tests, the installer end to
# end and the static checks of its executable.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step's time goes to the log.
took() { echo "== $1 took $((SECONDS - $2)) s"; }
t=$SECONDS
bash scripts/setup.sh
took setup "$t"
t=$SECONDS
bash scripts/build.sh native
# The two Windows builds side by side: their single-threaded link-time
# optimised links and Wine-run test discovery leave a core idle otherwise.
# Each log is printed once both have ended. They take the build tools for this
# machine from the native build just made, rather than each building its own.
mkdir -p build
build_pids=()
for lane in x86 x64; do
  QV_HOST_TOOLS="$PWD/build/native" bash scripts/build.sh "$lane" >"build/$lane.build.log" 2>&1 &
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
echo "== tests: native"
# A failed test's own output goes to the log: a run that fails once on a
# busy machine cannot be asked again.
t=$SECONDS
ctest --preset native -j 2 --output-on-failure || status=1
took "tests: native" "$t"

lanes=(x86 x64)
pids=()
t=$SECONDS
for lane in "${lanes[@]}"; do
  ( lane_start=$SECONDS
    rc=0
    ctest --preset "$lane" -j 2 --output-on-failure || rc=1
    took "tests: $lane" "$lane_start"
    exit "$rc" ) >"build/$lane/lane.log" 2>&1 &
  pids+=($!)
done
for i in "${!lanes[@]}"; do
  wait "${pids[$i]}" || status=1
done
for lane in "${lanes[@]}"; do
  echo "== tests: $lane"
  cat "build/$lane/lane.log"
done
took "tests: both lanes" "$t"
exit "$status"
