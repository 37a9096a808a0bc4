#!/bin/bash
# Usage (through with-wine.sh): folders.sh no-quorvel|quorvel-only|all-there
#
# The install folders at start:
#   no-quorvel    no Quorvel folder yet: Quorvel, skins and sounds are made
#   quorvel-only  Quorvel with a file of its own, no skins or sounds
#   all-there     all three with files and folders of their own: nothing of
#                 theirs changes
# and in every case the whole pack lands in them.
. "$(dirname "$0")/lib.sh"

case=${1:?usage: folders.sh no-quorvel|quorvel-only|all-there}

# Files a user already has; each must stay as it is.
declare -A own_files=()
OWN_TIME='2020-02-02 02:02:02'
make_own() {  # make_own PATH TEXT
    mkdir -p "$(dirname "$1")"
    printf '%s\n' "$2" >"$1"
    touch -d "$OWN_TIME" "$1"
    own_files[$1]=$2
}

case $case in
no-quorvel)
    check "the application-data folder exists without Quorvel" test -d "$QV_APPDATA" -a ! -e "$QUORVEL"
    ;;
quorvel-only)
    make_own "$QUORVEL/settings.ini" "[companion]"
    ;;
all-there)
    make_own "$QUORVEL/settings.ini" "[companion]"
    make_own "$SKINS/My-Own-Skin.zip" "not the pack's"
    make_own "$SKINS/older/{0d63b46d-b0df-46ff-bf73-d516d33bd81c}.zip" "an older copy kept aside"
    make_own "$SOUNDS/My-Own-Sound.mp3" "not the pack's either"
    make_own "$SOUNDS/notes.txt" "sounds I like"
    ;;
*) fatal "known case" "unknown case: $case" ;;
esac
[ -d "$QUORVEL" ] && give_to_account "$QUORVEL"
[ -d "$QUORVEL" ] && mtimes "$QUORVEL" >"$ART/before.txt"

start_installer
wait_form 60 || fatal "the installer's window shows"
# The folders are made while the window is built, before the run.
for folder in "$QUORVEL" "$SKINS" "$SOUNDS"; do
    check "${folder#"$QV_APPDATA"/} is a folder before the run" test -d "$folder"
done
wait_run_done 30 || fatal "the run completes"
screenshot finished

check "every file of the pack is installed" cmp_installed 0 $((${#LINES[@]} - 1))
for f in "${!own_files[@]}"; do
    check_eq "${f#"$QV_APPDATA"/} keeps its content and time" \
        "${own_files[$f]} $(date -d "$OWN_TIME" +%s)" "$(cat "$f" 2>/dev/null) $(stat -c %Y "$f" 2>/dev/null)"
done
# Exactly what was there plus the folders and the pack's files.
mtimes "$QUORVEL" >"$ART/after.txt"
expected=$({
    [ -f "$ART/before.txt" ] && cut -d' ' -f1 "$ART/before.txt"
    printf '%s\n' . ./skins ./sounds
    for ((i = 0; i < ${#LINES[@]}; i++)); do t=$(target_of "$i"); echo "./${t#"$QUORVEL"/}"; done
} | sort -u)
check_eq "nothing besides the folders and the pack's files is added or removed" \
    "$expected" "$(cut -d' ' -f1 "$ART/after.txt" | sort)"
check "the installer keeps running" installer_alive
finish
