#!/usr/bin/env bash
# Builds the installer and runs it once under Wine in a fresh Wine prefix on a
# virtual display, as a new user would. Leaves in out/: screenshots of the
# window while it installs and when it has finished (the screen, and the
# window alone), and the list of files it installed (with their sizes).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The 32-bit installer is the one users get: it runs in a 32-bit prefix
# wherever 32-bit Wine runs, else the 64-bit build stands in for it.
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  lane=x86 arch=win32
else
  echo "32-bit Wine does not run here: running the 64-bit installer (x64) instead."
  lane=x64 arch=win64
fi
cmake --preset "$lane" >/dev/null
cmake --build --preset "$lane" --target QuorvelBrimletPack
rm -rf out && mkdir -p out
export QV_OUT=$PWD/out
# Wine runs as an account of its own (as root) that may not reach this
# checkout, in a home folder of mode 0700 say: it runs a copy in the run's
# folder. out/ is written as the caller.
/usr/bin/python3 -B tests/harness/wine.py --kind "$arch" -- bash scripts/run-in-wine.sh --copy "$PWD/build/$lane/src/QuorvelBrimletPack.exe"
echo "Ran build/$lane/src/QuorvelBrimletPack.exe"
echo "Screenshots: out/installing.png out/finished.png, the window alone: out/window-installing.png out/window-finished.png"
echo "Installed files (out/installed-files.txt):"
cat out/installed-files.txt
