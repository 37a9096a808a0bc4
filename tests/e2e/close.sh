#!/bin/bash
# Usage (through with-wine.sh): close.sh glyph|form|application|escape|reader after-run|during-run
#        close.sh form before-start
#
# Ending the program: a click on the close glyph, WM_CLOSE to the TForm1
# window, WM_CLOSE to the TApplication window (the task bar button's
# close), the Escape key on the focused window, or a screen reader in
# another process pressing the "Close" button it reads. After the run the
# program ends at once; during the run it ends only once the run has
# finished: every file copied and both pages deleted. A close before the
# start timer fires (QV_CLOSE_AT_BIRTH, the hook that sends it as the
# window is made) ends the program with nothing installed: exit code 1, both
# pages kept.
. "$(dirname "$0")/lib.sh"

how=${1:?usage: close.sh glyph|form|application|escape|reader after-run|during-run}
when=${2:?usage: close.sh glyph|form|application|escape|reader after-run|during-run}
case $how in glyph | form | application | escape | reader) ;; *) fatal "known way to close" "unknown: $how" ;; esac

foreground_is_form() { [ "$(probe foreground)" = TForm1 ]; }
# The keys go where X has its focus: a click on the logo gives it the window.
press_escape() {
    xdotool mousemove $((left + 186)) $((top + 260)) click 1
    wait_until 10 foreground_is_form || return 1
    xdotool key Escape
}
case $when in after-run | during-run | before-start) ;; *) fatal "known moment" "unknown: $when" ;; esac

if [ "$when" = before-start ]; then
    [ "$how" = form ] || fatal "a close before the start is sent to the window" "unknown: $how"
    : "${QV_CLOSE_AT_BIRTH:?}"
    make_install_folders
    $QV_WINE_RUN "$QV_WINE" "$QV_PROBE" hook-close-at-birth "Z:${QV_CLOSE_AT_BIRTH//\//\\}" 120 </dev/null \
        >"$SCRATCH/hook.out" 2>>"$SCRATCH/probe.log" &
    hook_pid=$!
    wait_until 30 grep -qs hooked "$SCRATCH/hook.out" || fatal "the closing hook is set"
    start_installer
    check "the program ends by itself" wait_installer_gone 60
    kill "$hook_pid" 2>/dev/null
    check_eq "the exit code tells nothing was installed" 1 "${INSTALLER_RC:-}"
    check "nothing is installed" absent_from 0
    check "both pages are kept" test -e "$SKINS/skinlist.html" -a -e "$SOUNDS/sounds.html"
    finish
fi

close_installer() {
    case $how in
    glyph) click_glyph "$left" "$top" ;;
    form) probe close TForm1 ;;
    application) probe close TApplication ;;
    escape) press_escape ;;
    reader) probe press TForm1 Close ;;
    esac
}

make_install_folders
start_installer
wait_form 60 || fatal "the installer's window shows"
read -r left top < <(form_origin)
check_eq "the window is where the close glyph is looked for" "332 204" "$left $top"

if [ "$when" = after-run ]; then
    wait_run_done 30 || fatal "the run completes"
    screenshot before-close
    close_installer || fatal "the close is sent"
    closed_ms=$(now_ms)
    check "the program ends within 20 s" wait_installer_gone 20
    echo "       ended $(($(now_ms) - closed_ms)) ms after the close"
else
    wait_until 60 count_at_least 1 || fatal "the run starts"
    close_installer || fatal "the close is sent"
    closed_ms=$(now_ms)
    at_close=$(installed_count)
    screenshot at-close
    echo "       closed with $at_close of ${#LINES[@]} files installed"
    check "the close came while the run was going" test "$at_close" -lt ${#LINES[@]}
    check "the program ends once the run is over" wait_installer_gone 150
    echo "       ended $(($(now_ms) - closed_ms)) ms after the close"
    # Everything below was done by the program before it ended.
    check "every file is installed" cmp_installed 0 $((${#LINES[@]} - 1))
    check "the skins page is deleted" test ! -e "$SKINS/skinlist.html"
    check "the sounds page is deleted" test ! -e "$SOUNDS/sounds.html"
fi
if [ -z "$installer_pid" ]; then
    check_eq "the exit code tells everything was installed" 0 "$INSTALLER_RC"
    installer_windows() {
        probe windows >"$ART/windows-after.txt" || return
        awk -F'\t' '$1 == "TForm1" || $1 == "TApplication"' "$ART/windows-after.txt"
    }
    check_none "no installer window is left" installer_windows
fi
screenshot after-close
finish
