#!/bin/bash
# Usage (through with-wine.sh): accessible.sh   (long pack)
#
# The window as a screen reader in another process reads it: while the run
# is going, the title, the close button, the status and the moving counter
# beside the native progress bar; after it, the finished texts with the bar
# hidden. Nothing a reader is told of is drawn differently.
. "$(dirname "$0")/lib.sh"

make_install_folders
start_installer
wait_form 60 || fatal "the installer's window shows"
wait_until 60 count_at_least 1 || fatal "the run starts"

TAB=$'\t'
read_window() { probe accessible TForm1 >"$ART/$1.txt"; }
line() { sed -n "$2p" "$ART/$1.txt"; }

# --- while it runs -------------------------------------------------------------
read_window running || fatal "the reader finds the window's client area"
check "the run was still going when the window was read" test "$(installed_count)" -lt ${#LINES[@]}
check_eq "the window: a dialog named by its two title rows" \
    "dialog${TAB}Quorvel Tavrin Memories${TAB}1${TAB}-" "$(line running 1)"
check_eq "while running, the readable texts and the close button, in reading order" \
    "pushbutton${TAB}Close${TAB}1${TAB}-
statictext${TAB}Quorvel${TAB}1${TAB}-
statictext${TAB}Tavrin Memories${TAB}1${TAB}-
statictext${TAB}Extracting sounds and skins${TAB}1${TAB}-" "$(sed -n 2,5p "$ART/running.txt")"
IFS=$TAB read -r role count visible class <<<"$(line running 6)"
check "while running, the counter is read as a number of files ($role \"$count\")" \
    test "$role $visible $class" = "statictext 1 -" -a "${count:-x}" -ge 1 -a "${count:-x}" -le ${#LINES[@]}
check_eq "while running, the native progress bar follows, shown" "1${TAB}msctls_progress32" \
    "$(line running 7 | cut -f3,4)"
check_eq "while running, nothing more is listed" 7 "$(wc -l <"$ART/running.txt")"

# The counter a reader hears moves with the run.
counter_moved() {
    read_window running-later && [ "$(line running-later 6 | cut -f2)" -gt "$count" ] 2>/dev/null
}
check "the counter read moves on as files come" wait_until 60 counter_moved

# --- after it ------------------------------------------------------------------
wait_run_done 150 || fatal "the run completes"
read_window finished || fatal "the reader finds the window's client area after the run"
check_eq "after the run, the finished texts; the counter is gone and the bar hidden" \
    "dialog${TAB}Quorvel Tavrin Memories${TAB}1${TAB}-
pushbutton${TAB}Close${TAB}1${TAB}-
statictext${TAB}Quorvel${TAB}1${TAB}-
statictext${TAB}Tavrin Memories${TAB}1${TAB}-
statictext${TAB}Finished!${TAB}1${TAB}-
statictext${TAB}Skins and Sound Effects are now ready for use!${TAB}1${TAB}-
statictext${TAB}(This file must be run once per user)${TAB}1${TAB}-" "$(sed -n 1,7p "$ART/finished.txt")"
check_eq "after the run, the progress bar is listed hidden" "0${TAB}msctls_progress32" "$(line finished 8 | cut -f3,4)"
check_eq "after the run, nothing more is listed" 8 "$(wc -l <"$ART/finished.txt")"
check "the installer keeps running while it is read" installer_alive
finish
