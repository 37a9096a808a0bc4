#!/usr/bin/env bash
# Usage: stage.sh STAGE_DIR FILE_OR_FOLDER...
#
# Copies what the Windows side of the tests reads (exes, payload modules,
# payload, fixtures) into a stage readable by every account. Wine runs as an
# ordinary account in some tests, and that account may not reach the
# checkout (a home folder of mode 0700, say); the stage lets the tests leave
# the permissions of every folder outside the tree as they are.
#
# STAGE_DIR is a link to the current copy, STAGE_DIR.XXXXXX beside it. A new
# copy is made aside and the link renamed onto it, so tests that are reading
# the stage (another ctest run, say) never see it half made. A copy equal to
# the current one is dropped and the link left as it is; a replaced copy is
# kept for an hour, longer than any test runs, and then deleted.
set -euo pipefail
stage=${1:?usage: stage.sh STAGE_DIR FILE_OR_FOLDER...}
shift
name=$(basename "$stage")
parent=$(dirname "$stage")

refuse() {
    echo "stage.sh: $stage $1" >&2
    exit 1
}
# Only a link of our own, onto a copy of our own, is replaced: one another
# account made could hand the tests other files.
current=
if [ -L "$stage" ]; then
    [ "$(stat -c %u "$stage")" = "$(id -u)" ] || refuse "is a link of another account"
    current=$(readlink "$stage")
    [[ $current =~ ^$name\.[A-Za-z0-9]{6}$ ]] && [ -d "$parent/$current" ] && [ -O "$parent/$current" ] ||
        refuse "links to $current, not to a copy of $(id -un)'s own"
elif [ -d "$stage" ] && [ -O "$stage" ]; then
    rm -rf "$stage"   # a stage made as one folder by an older harness
elif [ -e "$stage" ]; then
    refuse "exists and is not a stage of $(id -un)'s own"
fi

copy=$(mktemp -d "$stage.XXXXXX")
for source in "$@"; do
    cp -R -- "$source" "$copy/"
done
chmod -R a+rX,go-w "$copy"

if [ -n "$current" ] && diff -r -q --no-dereference "$parent/$current" "$copy" >/dev/null 2>&1; then
    rm -rf "$copy"
    echo "stage $stage unchanged: $# items in $current"
    exit 0
fi
ln -s "$(basename "$copy")" "$copy.link"
# The replaced copy's time says when it was replaced.
[ -n "$current" ] && touch "$parent/$current"
mv -T "$copy.link" "$stage"
echo "staged $# items in $stage -> $(basename "$copy")"

find "$parent" -maxdepth 1 -name "$name.??????" -type d -user "$(id -u)" -mmin +60 \
    ! -path "$copy" -exec rm -rf {} +
