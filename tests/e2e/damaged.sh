#!/bin/bash
# Usage (through with-wine.sh): damaged.sh flip|as-given
#
# An installer whose file is damaged says so and installs nothing:
#   flip      runs a copy of QV_INSTALLER with one bit flipped inside a pack
#             item
#   as-given  runs QV_INSTALLER as it is, already damaged by the caller
# The standard error box asks for a new download, nothing else shows, no
# Quorvel folder is made, and OK ends the process with exit code 4.
. "$(dirname "$0")/lib.sh"

case=${1:?usage: damaged.sh flip|as-given}
TEXT="This installer is damaged. Please download it again."

case $case in
flip)
    damaged=$SCRATCH/$(basename "$QV_INSTALLER")
    /usr/bin/python3 "$(dirname "$0")/flip_pack_byte.py" "$QV_INSTALLER" "$QV_PACK" "$damaged" ||
        fatal "a damaged copy of the installer is made"
    cmp -s "$QV_INSTALLER" "$damaged" && fatal "the copy differs from the installer"
    give_to_account "$damaged"
    QV_INSTALLER=$damaged
    ;;
as-given) ;;
*) fatal "known case" "unknown case: $case" ;;
esac

start_installer
wait_until 60 box_shown || fatal "a message box captioned \"$CAPTION\" comes up"
box_screenshot box
installer_windows() {
    probe windows >"$ART/windows.txt" || return
    awk -F'\t' '$1 == "TForm1"' "$ART/windows.txt"
}
check_none "no installer window shows with the box" installer_windows
check_stopped_with_box "$TEXT" 4
check "no Quorvel folder is made" test ! -e "$QUORVEL"
finish
