#!/bin/bash
# Usage (through with-wine.sh): install.sh whole|running
#
# An install run over folders a user of the companion has:
#   whole    every file byte for byte as in the pack, nothing else, both
#            pages deleted, and the window switched to its finished view
#   running  (long pack) the in-progress view: the bar and the counter show
#            and advance while the run is going
. "$(dirname "$0")/lib.sh"

case=${1:?usage: install.sh whole|running}
case $case in whole | running) ;; *) fatal "known case" "unknown case: $case" ;; esac

make_install_folders
start_installer
wait_form 60 || fatal "the installer's window shows"
read -r left top < <(form_origin)
check_eq "the window's place" "332 204" "$left $top"

# --- while it runs (long pack) ------------------------------------------------
if [ "$case" = running ]; then
    wait_until 60 count_at_least 1 || fatal "the run starts"
    # The first file can reach the disk a moment before the window repaints.
    running_view() {
        screenshot installing
        [ "$(pixels "$ART/installing.png" "$BAR" light)" -gt 1000 ] &&
            [ "$(pixels "$ART/installing.png" "$COUNTER" dark)" -gt 5 ]
    }
    wait_until 30 running_view
    check "while running, the progress bar shows" test "$(pixels "$ART/installing.png" "$BAR" light)" -gt 1000
    check "while running, the counter shows" test "$(pixels "$ART/installing.png" "$COUNTER" dark)" -gt 5
    check "while running, the finished line is not shown" test "$(pixels "$ART/installing.png" "$FINISHED_ROW" dark)" -eq 0
    # The bar fills (in the highlight colour) over the white trough as files
    # come: a third of the pack later, a third of the trough is covered.
    trough_early=$(pixels "$ART/installing.png" "$BAR" light)
    wait_until 60 count_at_least $((${#LINES[@]} / 3)) || fatal "the run goes on"
    bar_advanced() {
        screenshot installing-later
        trough_later=$(pixels "$ART/installing-later.png" "$BAR" light)
        [ "$trough_later" -lt $((trough_early - 500)) ]
    }
    wait_until 30 bar_advanced
    check "the progress bar advances ($trough_early white pixels, then $trough_later)" \
        test "$trough_later" -lt $((trough_early - 500))
    check "the screenshots were taken while the run was going" test "$(installed_count)" -lt ${#LINES[@]}
    check "the skins page is still there while the run is going" test -e "$SKINS/skinlist.html"
    finish
fi

# --- after it -----------------------------------------------------------------
wait_run_done 30 || fatal "the run completes"
finished_view() {
    screenshot finished
    finished_view_in "$ART/finished.png"
}
if wait_until 10 finished_view; then
    ok "the finished view shows: status \"Finished!\", the ready line, the per-user note, no progress bar or counter"
else
    bad "the finished view shows" \
        "ready line dark pixels: $(pixels "$ART/finished.png" "$FINISHED_ROW" dark) (want > 200)" \
        "progress bar light pixels: $(pixels "$ART/finished.png" "$BAR" light) (want 0)" \
        "counter dark pixels: $(pixels "$ART/finished.png" "$COUNTER" dark) (want 0)" \
        "status sides dark pixels: $(pixels "$ART/finished.png" "${STATUS_SIDES[0]}" dark)," \
        "  $(pixels "$ART/finished.png" "${STATUS_SIDES[1]}" dark) (want 0, 0)" \
        "status middle dark pixels: $(pixels "$ART/finished.png" "$STATUS_MIDDLE" dark) (want > 40)" \
        "per-user note dark pixels: $(pixels "$ART/finished.png" "$EVERY_USER" dark) (want > 150)"
fi

check "every file is byte-identical to the pack's" cmp_installed 0 $((${#LINES[@]} - 1))
check_eq "exactly the pack's files are under Quorvel" "${#LINES[@]}" "$(find "$QUORVEL" -type f | wc -l)"
check_eq "skins holds the .zip lines" "$(printf '%s\n' "${LINES[@]}" | grep -c '\.zip$')" \
    "$(find "$SKINS" -maxdepth 1 -type f -name '*.zip' | wc -l)"
check_eq "sounds holds the .mp3 lines" "$(printf '%s\n' "${LINES[@]}" | grep -c '\.mp3$')" \
    "$(find "$SOUNDS" -maxdepth 1 -type f -name '*.mp3' | wc -l)"
check "the skins page is deleted" test ! -e "$SKINS/skinlist.html"
check "the sounds page is deleted" test ! -e "$SOUNDS/sounds.html"
check_none "no message box came up" visible_windows '#32770'
check "the installer keeps running until closed" installer_alive
finish
