#!/bin/bash
# Usage (through with-wine.sh): switch.sh after-run|during-run|after-error
#
# Switching to another window and back never starts another install run:
#   after-run    after a complete run; a page made again afterwards stays
#   during-run   while the run is going (long pack); the run still happens
#                once
#   after-error  after a run that failed on its first file (nothing installed
#                yet): no second run, no second message box
# Each switch goes away and back twice: once by clicking, once by the
# system's foreground call from another program.
. "$(dirname "$0")/lib.sh"

case=${1:?usage: switch.sh after-run|during-run|after-error}
OTHER_X=130 OTHER_Y=70   # middle of the probe's window (10,10 240x120)

other_pid=
stop_other() { [ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null; other_pid=; }
trap stop_other EXIT

# Opens the other window; Wine makes a newly shown window the foreground.
open_other_window() {
    $QV_WINE_RUN "$QV_WINE" "$QV_PROBE" show-window "Other window" 120 </dev/null \
        >"$SCRATCH/other.out" 2>>"$SCRATCH/probe.log" &
    other_pid=$!
    wait_until 30 grep -qs shown "$SCRATCH/other.out"
}
foreground_is() { [ "$(probe foreground)" = "$1" ]; }

# switch_away_and_back LEFT TOP: two round trips, each checked by the
# foreground window the system reports.
switch_away_and_back() {
    local left=$1 top=$2
    check "the other window comes to the foreground" wait_until 5 foreground_is QvProbeWindow
    probe activate TForm1 >/dev/null
    check "the installer's window is the foreground again (by the system's call)" foreground_is TForm1
    # By the mouse: on the other window's client area, then on the logo.
    xdotool mousemove $OTHER_X $OTHER_Y click 1
    check "a click brings the other window to the foreground" wait_until 5 foreground_is QvProbeWindow
    screenshot switched-away
    xdotool mousemove $((left + 186)) $((top + 260)) click 1
    check "a click brings the installer's window to the foreground" wait_until 5 foreground_is TForm1
    screenshot switched-back
}

case $case in
after-run | during-run) make_install_folders ;;
after-error)
    # A plain file where the skins folder belongs: the first line cannot be
    # written, before the progress moves.
    mkdir -p "$QUORVEL"
    echo "not a folder" >"$SKINS"
    mkdir -p "$SOUNDS"
    echo "<html>sounds listed by the test</html>" >"$SOUNDS/sounds.html"
    give_to_account "$QUORVEL"
    ;;
*) fatal "known case" "unknown case: $case" ;;
esac

start_installer
wait_form 60 || fatal "the installer's window shows"
read -r left top < <(form_origin)

case $case in
after-run)
    wait_run_done 30 || fatal "the first run completes"
    echo "<html>skins listed again</html>" >"$SKINS/skinlist.html"
    echo "<html>sounds listed again</html>" >"$SOUNDS/sounds.html"
    give_to_account "$QUORVEL"
    mtimes "$QUORVEL" >"$ART/before-switch.txt"
    open_other_window || fatal "the other window opens"
    switch_away_and_back "$left" "$top"
    ;;
during-run)
    wait_until 30 count_at_least 1 || fatal "the run starts"
    # A run started again, inside this one or after it, rewrites these.
    stat -c '%n %.9Y' "$(target_of 0)" >"$ART/first-file.txt"
    open_other_window || fatal "the other window opens"
    before=$(installed_count)
    switch_away_and_back "$left" "$top"
    after=$(installed_count)
    echo "       files installed: $before when the switches began, $after when they ended"
    # The run goes on meanwhile; however slow the switches, they began
    # before its last file.
    check "the switches began during the run" test "$before" -lt ${#LINES[@]}
    wait_run_done 120 || fatal "the run completes"
    echo "<html>skins listed again</html>" >"$SKINS/skinlist.html"
    give_to_account "$QUORVEL"
    mtimes "$QUORVEL" >"$ART/before-switch.txt"
    ;;
after-error)
    read_box 30 || fatal "the first run reports its error"
    check_eq "the first line failed" \
        "Cannot create file \"$(windows_target_of 0)\". $(probe message 3)." "$BOX_TEXT"
    mtimes "$QUORVEL" >"$ART/before-switch.txt"
    open_other_window || fatal "the other window opens"
    switch_away_and_back "$left" "$top"
    ;;
esac

# Three timer periods and more than a whole run.
if [ "$case" = after-error ]; then
    check_nothing_came "no second message box" read-box "$CAPTION" 4
else
    # A quiet period, not a wait: a slow machine can only hide a second run
    # here, never fail a good program.
    sleep 4
fi
mtimes "$QUORVEL" >"$ART/after-switch.txt"
check "nothing is written again after the switches" cmp -s "$ART/before-switch.txt" "$ART/after-switch.txt" \
    || diff "$ART/before-switch.txt" "$ART/after-switch.txt" | sed 's/^/       /'
if [ "$case" = during-run ]; then
    check "the first file was written once" \
        test "$(stat -c '%n %.9Y' "$(target_of 0)")" = "$(cat "$ART/first-file.txt")"
fi
case $case in
after-run | during-run)
    check "the page made again after the run stays" grep -q "listed again" "$SKINS/skinlist.html"
    check "every file is installed" cmp_installed 0 $((${#LINES[@]} - 1))
    ;;
after-error)
    check "nothing is installed" absent_from 0
    check "the pages are kept" test -e "$SOUNDS/sounds.html"
    ;;
esac
check "the installer keeps running" installer_alive
screenshot end
finish
