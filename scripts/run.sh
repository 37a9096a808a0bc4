#!/usr/bin/env bash
# Builds the installer and runs it once under Wine in a fresh Wine prefix on a
# virtual display, as a new user would. Leaves in out/: screenshots of the
# window while it installs and when it has finished, and the list of files it
# installed (with their sizes).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh x64 x86
rm -rf out && mkdir -p out
export QV_OUT=$PWD/out
tests/harness/with-wine.sh bash scripts/run-in-wine.sh "$PWD/build/x64/src/QuorvelBrimletPack.exe"
echo "Screenshots: out/installing.png out/finished.png"
echo "Installed files (out/installed-files.txt):"
cat out/installed-files.txt
echo "The 32-bit installer for Windows users: build/x86/src/QuorvelBrimletPack.exe"
