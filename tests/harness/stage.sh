#!/usr/bin/env bash
# Usage: stage.sh STAGE_DIR FILE_OR_FOLDER...
#
# Copies what the Windows side of the tests reads (exes, payload modules,
# payload, fixtures) into STAGE_DIR, made anew and readable by every account.
# Wine runs as an ordinary account in some tests, and that account may not
# reach the checkout (a home folder of mode 0700, say); the stage lets the
# tests leave the permissions of every folder outside the tree as they are.
set -euo pipefail
stage=${1:?usage: stage.sh STAGE_DIR FILE_OR_FOLDER...}
shift

# Only a folder of our own is replaced: one another account made (or a link)
# could hand the tests other files.
if [ -e "$stage" ] || [ -L "$stage" ]; then
    if [ -L "$stage" ] || [ ! -d "$stage" ] || [ ! -O "$stage" ]; then
        echo "stage.sh: $stage exists and is not a folder of $(id -un)'s own" >&2
        exit 1
    fi
    rm -rf "$stage"
fi
# Fails if someone makes it in between.
mkdir -m 755 "$stage"
for source in "$@"; do
    cp -R -- "$source" "$stage/"
done
chmod -R a+rX,go-w "$stage"
echo "staged $# items in $stage"
