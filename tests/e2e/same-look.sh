#!/bin/bash
# Usage: same-look.sh X86_EXE X64_EXE
#
# The 32-bit installer in a 32-bit prefix looks exactly like the 64-bit one
# in a 64-bit prefix, pixel for pixel: in the finished view, and stopped on
# an error with the error box over the in-progress view. Each build runs in a
# fresh prefix and display of its own (with-wine.sh); the 64-bit screenshot
# is taken first and is then the picture the 32-bit run must show.
# Environment as for lib.sh (QV_PROBE, QV_PACK, QV_ARTIFACTS).
set -uo pipefail
here=$(dirname "$(realpath "$0")")

if [ "${1:-}" = --shoot ]; then
    # In a run of with-wine.sh: --shoot VIEW EXPECTED_OR_EMPTY NAME
    view=$2 expected=$3 name=$4
    . "$here/lib.sh"
    case $view in
    finished) make_install_folders ;;
    stopped)
        # The skins folder's name is taken by a file: the run stops at its
        # first line with the box.
        mkdir -p "$QUORVEL" && : >"$SKINS" && give_to_account "$QUORVEL" ;;
    *) fatal "known view" "unknown view: $view" ;;
    esac
    start_installer
    wait_form 60 || fatal "the installer's window shows"
    read -r left top < <(form_origin)
    case $view in
    finished) wait_run_done 60 || fatal "the run completes" ;;
    stopped) wait_until 60 box_shown || fatal "the error box shows" ;;
    esac
    if [ -z "$expected" ]; then
        # The reference: the view as it must look, not merely a screen that
        # has stopped changing.
        finished_shot() {
            screenshot "$name"
            finished_view_in "$ART/$name.png"
        }
        case $view in
        finished) wait_until 10 finished_shot || fatal "the finished view shows" ;;
        stopped) box_screenshot "$name" || fatal "the error box is painted" ;;
        esac
    else
        same_as_expected() {
            screenshot "$name"
            /usr/bin/compare -metric AE "$ART/$name.png" "$expected" null: 2>/dev/null
        }
        wait_until 20 same_as_expected
    fi
    check "the $view view was photographed" test -s "$ART/$name.png"
    finish
fi

x86_exe=${1:?usage: same-look.sh X86_EXE X64_EXE}
x64_exe=${2:?usage: same-look.sh X86_EXE X64_EXE}
: "${QV_ARTIFACTS:?}"
[ -f "$x64_exe" ] || { echo "FAIL - the 64-bit installer is built: no $x64_exe"; echo "0 passed, 1 failed"; exit 1; }
rm -rf "$QV_ARTIFACTS"
mkdir -p "$QV_ARTIFACTS"
passed=0
failed=0
for view in finished stopped; do
    QV_WINE_ARCH=win64 QV_INSTALLER=$x64_exe QV_ARTIFACTS=$QV_ARTIFACTS/x64-$view \
        "$here/../harness/with-wine.sh" bash "$0" --shoot "$view" "" "$view"
    QV_WINE_ARCH=win32 QV_INSTALLER=$x86_exe QV_ARTIFACTS=$QV_ARTIFACTS/x86-$view \
        "$here/../harness/with-wine.sh" bash "$0" --shoot "$view" \
        "$QV_ARTIFACTS/x64-$view/$view.png" "$view"
    a=$QV_ARTIFACTS/x64-$view/$view.png
    b=$QV_ARTIFACTS/x86-$view/$view.png
    differing=$(/usr/bin/compare -metric AE "$a" "$b" "$QV_ARTIFACTS/difference-$view.png" 2>&1 >/dev/null)
    if [ -s "$a" ] && [ -s "$b" ] && [ "$differing" = 0 ]; then
        passed=$((passed + 1))
        echo "ok - the $view view is the same on x86 and x64"
    else
        failed=$((failed + 1))
        echo "FAIL - the $view view is the same on x86 and x64: ${differing:-no picture} pixels differ; see $QV_ARTIFACTS"
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
