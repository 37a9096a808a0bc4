#!/usr/bin/env bash
# Configures and builds the given presets (default: native x64 x86).
#
# QV_HOST_TOOLS, if set, names a folder where the build tools for this
# machine (formc, packrc) are already built from the same sources, such as
# the native build's: the Windows builds then use them instead of building
# their own.
set -euo pipefail
cd "$(dirname "$0")/.."
for preset in "${@:-native x64 x86}"; do
  for p in $preset; do
    if [ "$p" = native ]; then
      cmake --preset "$p" >/dev/null
    else
      cmake --preset "$p" -DQV_HOST_TOOLS="${QV_HOST_TOOLS:-}" >/dev/null
    fi
    cmake --build --preset "$p"
  done
done
