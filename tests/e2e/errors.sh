#!/bin/bash
# Usage (through with-wine.sh): errors.sh read-only|not-a-folder|held
#
# A target that cannot be written stops the run with the system's reason in
# a message box over the window:
#   read-only     one target is a read-only file (Wine must run as an
#                 unprivileged account: root writes through file modes)
#   not-a-folder  a plain file named "sounds" where the sounds folder belongs,
#                 so it cannot be made and the first sound has no folder
#   held          another program holds one target open without sharing
# Files before the failing line stay, none after it is written, the pages
# stay, and the program keeps running until it is closed.
. "$(dirname "$0")/lib.sh"

case=${1:?usage: errors.sh read-only|not-a-folder|held}

first_sound() {
    local i
    for ((i = 0; i < ${#LINES[@]}; i++)); do
        [[ ${LINES[$i]} == *.mp3 ]] && { echo "$i"; return; }
    done
}

holder_pid=
stop_holder() { [ -n "$holder_pid" ] && kill "$holder_pid" 2>/dev/null; holder_pid=; }
trap stop_holder EXIT

case $case in
read-only)
    [ -n "$QV_WINE_RUN" ] || fatal "Wine runs as an unprivileged account (QV_WINE_USER)"
    failing=2
    code=5
    make_install_folders
    blocker=$(target_of $failing)
    echo "a read-only copy of the user's" >"$blocker"
    give_to_account "$QUORVEL"
    chmod 444 "$blocker"
    blocker_text="a read-only copy of the user's"
    ;;
not-a-folder)
    failing=$(first_sound)
    code=3
    mkdir -p "$SKINS"
    echo "<html>skins listed by the test</html>" >"$SKINS/skinlist.html"
    blocker=$SOUNDS
    echo "a file, not a folder" >"$blocker"
    give_to_account "$QUORVEL"
    blocker_text="a file, not a folder"
    ;;
held)
    failing=8
    code=32
    make_install_folders
    blocker=$(target_of $failing)
    echo "held by another program" >"$blocker"
    give_to_account "$QUORVEL"
    blocker_text="held by another program"
    $QV_WINE_RUN "$QV_WINE" "$QV_PROBE" hold "$(windows_target_of $failing)" 120 </dev/null \
        >"$SCRATCH/hold.out" 2>>"$SCRATCH/probe.log" &
    holder_pid=$!
    wait_until 30 grep -qs held "$SCRATCH/hold.out" || fatal "another program holds the target"
    ;;
*) fatal "known case" "unknown case: $case" ;;
esac
echo "       line $((failing + 1)) (${LINES[$failing]}) cannot be written; system error $code"
reason=$(probe message $code) || fatal "the system has a text for error $code"
expected="Cannot create file \"$(windows_target_of "$failing")\". $reason."

start_installer
wait_form 60 || fatal "the installer's window shows"
read -r left top < <(form_origin)

wait_until 30 box_shown || fatal "a message box captioned \"$CAPTION\" comes up"
box_screenshot box
# While the box is up, the run stands still where it failed.
check "the lines before the failing one are installed" cmp_installed 0 $((failing - 1))
check "no line from the failing one on is written" absent_from $((failing + 1))
check_eq "the blocking file keeps its content" "$blocker_text" "$(cat "$blocker" 2>/dev/null)"

read_box 10 || fatal "the box can be read"
check_eq "the box's text" "$expected" "$BOX_TEXT"
check_eq "the box is owned by the installer's window" TForm1 "$BOX_OWNER"
check_eq "the installer's window is disabled while the box shows" 0 "$BOX_OWNER_ENABLED"
check_eq "the box shows the error icon" error "$BOX_ICON"
check_eq "the box has an OK button only" OK "$BOX_BUTTONS"
check_eq "OK closes the box" 1 "$BOX_CLOSED"

# The run has stopped for good: no further file, no second box.
check_nothing_came "no second message box" read-box "$CAPTION" 3
check "still only the lines before the failing one" cmp_installed 0 $((failing - 1))
check "still no line from the failing one on" absent_from $((failing + 1))
check_eq "the blocking file still keeps its content" "$blocker_text" "$(cat "$blocker" 2>/dev/null)"
check "the skins page is kept" test -e "$SKINS/skinlist.html"
if [ -d "$SOUNDS" ]; then
    check "the sounds page is kept" test -e "$SOUNDS/sounds.html"
fi
check "the installer keeps running" installer_alive
form_row=$(probe windows | awk -F'\t' '$1 == "TForm1" { print $5, $6 }')
check_eq "its window is visible and enabled again" "1 1" "$form_row"
screenshot after-box

click_glyph "$left" "$top"
check "the close glyph then ends the program" wait_installer_gone 20
check_eq "the exit code tells the run stopped on an error" 1 "${INSTALLER_RC:-}"
finish
