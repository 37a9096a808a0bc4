#!/bin/bash
# Usage (through with-wine.sh): command-line.sh CASE
#
# The installer run by a logon script or a deployment tool:
#   silent        /S /LOG=: the whole pack, the pages deleted, exit code 0,
#                 never a window or a box, and a log of every step; run
#                 again, the log gets a second record after the first
#   silent-error  /S /LOG= with a file where the sounds folder belongs: the
#                 skins are installed, exit code 1, the error's words logged
#   silent-damaged, silent-usage, silent-unknown
#                 /S with a damaged copy (exit code 4), with /? (0), with an
#                 unknown option (2): never a window or a box, nothing made
#   usage         /?: the usage box, nothing installed, exit code 0
#   unknown       an unknown option: the usage box under its name, nothing
#                 installed, exit code 2
#   log-folder    /S with a log in a folder that does not exist: exit code 2,
#                 nothing installed and no log
#   window-log    /LOG= without /S: the window's run writes the same record
#   log-unopenable  /LOG= without /S in a folder that does not exist: the
#                 error box, then exit code 2, nothing installed
. "$(dirname "$0")/lib.sh"

case=${1:?usage: command-line.sh CASE}
LOG_UNIX=$WINEPREFIX/drive_c/deploy/run.log
LOG='C:\deploy\run.log'

log_has() { grep -qF -- "$1" "$LOG_UNIX"; }
# Every line of the log starts with the UTC time.
log_lines_stamped() { ! grep -qvE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z ' "$LOG_UNIX"; }

# check_whole_run_log ARGUMENTS: the log of one whole run, given ARGUMENTS.
check_whole_run_log() {
    check "the log starts with the version and the arguments" \
        log_has "start: version 1.0.0.0, arguments: $1"
    check_eq "the log names each file written" "${#LINES[@]}" "$(grep -c ' written: ' "$LOG_UNIX")"
    # The path as the run gives it to the system: the folder's slashes, the
    # line's backslash.
    local first_path="C:\\users\\$QV_WINE_ACCOUNT\\AppData\\Roaming/Quorvel/skins\\${LINES[0]}"
    check "the log gives a file's path and size" \
        log_has "written: $first_path ($(stat -c %s "$QV_PACK/${LINES[0]}") bytes)"
    check_eq "the log finds the three folders" 3 "$(grep -c ' folder found: ' "$LOG_UNIX")"
    check_eq "the log deletes the two pages" 2 "$(grep -c ' page deleted: ' "$LOG_UNIX")"
    check "the log ends with the exit code" test "$(tail -n 1 "$LOG_UNIX" | cut -d' ' -f2-)" = $'end: exit code 0 (installed)\r'
    check "every line starts with the time" log_lines_stamped
}

case $case in
silent)
    mkdir -p "$(dirname "$LOG_UNIX")"
    make_install_folders
    start_installer /S "/LOG=$LOG"
    wait_end_watching 120 || fatal "the program ends by itself"
    check_eq "the exit code" 0 "$INSTALLER_RC"
    check_eq "no window or box of the installer ever showed" "" "$SHOWN"
    check "every file is installed" cmp_installed 0 $((${#LINES[@]} - 1))
    check "both pages are deleted" test ! -e "$SKINS/skinlist.html" -a ! -e "$SOUNDS/sounds.html"
    cp "$LOG_UNIX" "$ART/run.log"
    check_whole_run_log "/S /LOG=$LOG"
    # A second run adds its record after the first.
    make_install_folders
    start_installer /S "/LOG=$LOG"
    wait_end_watching 120 || fatal "the second run ends by itself"
    check_eq "the second run's exit code" 0 "$INSTALLER_RC"
    cp "$LOG_UNIX" "$ART/run-twice.log"
    check "the first run's record is kept as it was" cmp -n "$(stat -c %s "$ART/run.log")" "$ART/run.log" "$LOG_UNIX"
    check_eq "two records, each from start to end" "2 2" \
        "$(grep -c ' start: ' "$LOG_UNIX") $(grep -c ' end: exit code 0 ' "$LOG_UNIX")"
    check "the second record follows the first" \
        test "$(tail -n +$(($(wc -l <"$ART/run.log") + 1)) "$LOG_UNIX" | head -n 1 | cut -d' ' -f2-)" = $'start: version 1.0.0.0, arguments: /S /LOG='"$LOG"$'\r'
    ;;
silent-error)
    mkdir -p "$(dirname "$LOG_UNIX")" "$QUORVEL"
    echo "a file, not a folder" >"$SOUNDS"
    give_to_account "$QUORVEL"
    start_installer /s "/log=$LOG"
    wait_end_watching 120 || fatal "the program ends by itself"
    check_eq "the exit code" 1 "$INSTALLER_RC"
    check_eq "no window or box of the installer ever showed" "" "$SHOWN"
    skins=$(printf '%s\n' "${LINES[@]}" | grep -c '\.zip$')
    check "the skins before the first sound are installed" cmp_installed 0 $((skins - 1))
    check "nothing from the first sound on" absent_from "$skins"
    cp "$LOG_UNIX" "$ART/run.log"
    first_sound="C:\\users\\$QV_WINE_ACCOUNT\\AppData\\Roaming\\Quorvel\\sounds\\${LINES[$skins]}"
    check "the log holds the error's exact words" \
        log_has "error: Cannot create file \"$first_sound\". $(probe message 3)."
    check "the log ends with the exit code" test "$(tail -n 1 "$LOG_UNIX" | cut -d' ' -f2-)" = $'end: exit code 1 (not installed)\r'
    ;;
silent-damaged | silent-usage | silent-unknown)
    case $case in
    silent-damaged)
        damaged=$SCRATCH/$(basename "$QV_INSTALLER")
        /usr/bin/python3 "$(dirname "$0")/flip_pack_byte.py" "$QV_INSTALLER" "$QV_PACK" "$damaged" ||
            fatal "a damaged copy of the installer is made"
        give_to_account "$damaged"
        QV_INSTALLER=$damaged
        args=(/S) expected_rc=4
        ;;
    silent-usage) args=(/S /?) expected_rc=0 ;;
    silent-unknown) args=(/S /Quiet) expected_rc=2 ;;
    esac
    start_installer "${args[@]}"
    wait_end_watching 60 || fatal "the program ends by itself"
    check_eq "the exit code" "$expected_rc" "$INSTALLER_RC"
    check_eq "no window or box of the installer ever showed" "" "$SHOWN"
    check "nothing is made" test ! -e "$QUORVEL"
    ;;
window-log)
    mkdir -p "$(dirname "$LOG_UNIX")"
    make_install_folders
    start_installer "/LOG=$LOG"
    wait_form 60 || fatal "the installer's window shows"
    wait_run_done 60 || fatal "the run completes"
    click_glyph $(form_origin)
    wait_installer_gone 30 || fatal "the close glyph ends the program"
    check_eq "the exit code" 0 "$INSTALLER_RC"
    cp "$LOG_UNIX" "$ART/run.log"
    check_whole_run_log "/LOG=$LOG"
    ;;
log-unopenable)
    start_installer '/LOG=C:\no-such-folder\run.log'
    check_stopped_with_box "Cannot open the log file \"C:\\no-such-folder\\run.log\". $(probe message 3)." 2
    check "nothing is made" test ! -e "$QUORVEL"
    check "no log is made" test ! -e "$WINEPREFIX/drive_c/no-such-folder"
    ;;
usage | unknown)
    if [ "$case" = usage ]; then args=(/?) expected_rc=0 icon=information first="Usage: "; else
        args=(/Quiet) expected_rc=2 icon=error first="Unknown option: /Quiet  Usage: "; fi
    start_installer "${args[@]}"
    read_box 60 || fatal "the usage box shows"
    check "the box's text begins: $first" test "${BOX_TEXT#"$first"}" != "$BOX_TEXT"
    check "the box names /S, /LOG= and the exit codes" \
        grep -q '/S.*/LOG=<file>.*Exit codes: 0 installed' <<<"$BOX_TEXT"
    check_eq "the box's icon" "$icon" "$BOX_ICON"
    check "the program ends" wait_installer_gone 60
    check_eq "the exit code" "$expected_rc" "$INSTALLER_RC"
    check "nothing is made" test ! -e "$QUORVEL"
    ;;
log-folder)
    start_installer /S '/LOG=C:\no-such-folder\run.log'
    wait_end_watching 60 || fatal "the program ends by itself"
    check_eq "the exit code" 2 "$INSTALLER_RC"
    check_eq "no window or box of the installer ever showed" "" "$SHOWN"
    check "nothing is made" test ! -e "$QUORVEL"
    check "no log is made" test ! -e "$WINEPREFIX/drive_c/no-such-folder"
    ;;
*) fatal "known case" "unknown case: $case" ;;
esac
finish
