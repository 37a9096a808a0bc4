#!/bin/bash
# Usage (through with-wine.sh): accessible.sh   (long pack)
#
# The window as a screen reader in another process reads it: while the run
# is going, the title, the close button, the status and the moving counter
# beside the native progress bar; after it, the finished texts, the hidden
# bar no longer listed. Walking "next" from the first child and "previous"
# from the last meets the same children in the same order as the listing;
# the walk reads the bar as a progress bar with its value in percent.
# Nothing a reader is told of is drawn differently.
. "$(dirname "$0")/lib.sh"

make_install_folders
start_installer
wait_form 60 || fatal "the installer's window shows"
wait_until 60 count_at_least 1 || fatal "the run starts"

TAB=$'\t'
read_window() { probe accessible TForm1 >"$ART/$1.txt"; }
line() { sed -n "$2p" "$ART/$1.txt"; }
# A walk of the window's children, kept as NAME.
read_walk() { probe walk TForm1 >"$ART/$1.txt"; }
# walk_numbers NAME WAY: the numbers the walk NAME met going WAY (next or
# previous), on one line.
walk_numbers() { awk -F'\t' -v way="$2" '$1 == way { print $2 }' "$ART/$1.txt" | paste -sd' '; }
# check_walk_agrees WALK LISTING: the walk met the listing's children in its
# order, each way.
check_walk_agrees() {
    local children=$(($(wc -l <"$ART/$2.txt") - 1))
    check_eq "$1: next from the first child meets each listed child in order" \
        "$(seq -s' ' 1 "$children")" "$(walk_numbers "$1" next)"
    check_eq "$1: previous from the last child meets them in reverse" \
        "$(seq -s' ' "$children" -1 1)" "$(walk_numbers "$1" previous)"
}
# Role and name of the children numbered FIRST to LAST, as a walk read them.
walk_rows() { awk -F'\t' -v a="$2" -v b="$3" '$1 == "next" && $2 >= a && $2 <= b { print $3 "\t" $4 }' "$ART/$1.txt"; }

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
read_walk walk-running || fatal "the reader walks the window's children"
check "the run was still going when the window was walked" test "$(installed_count)" -lt ${#LINES[@]}
check_walk_agrees walk-running running
check_eq "walking, the close button, the titles and the status read as listed" \
    "$(sed -n 2,5p "$ART/running.txt" | cut -f1,2)" "$(walk_rows walk-running 1 4)"
bar=$(grep "^next${TAB}6${TAB}" "$ART/walk-running.txt")
role=$(cut -f3 <<<"$bar") value=$(cut -f5 <<<"$bar")
percent=${value%\%}
check "walking, the bar reads as a progress bar with its value in percent ($role \"$value\")" \
    test "$role" = progressbar -a "$value" = "$percent%" -a "${percent:-x}" -ge 0 -a "${percent:-x}" -le 100

# The counter a reader hears moves with the run: the walk, made while the run
# was still going, read it after the listing did. Only should no file have
# come between the two is the window read again, as long as the run lasts.
walked_count=$(awk -F'\t' '$1 == "next" && $2 == 5 { print $4 }' "$ART/walk-running.txt")
counter_moved() {
    read_window running-later && [ "$(line running-later 6 | cut -f2)" -gt "$count" ] 2>/dev/null
}
counter_moved_since_listing() { [ "$walked_count" -gt "$count" ] 2>/dev/null || wait_until 60 counter_moved; }
check "the counter read moves on as files come (listed $count, walked $walked_count)" counter_moved_since_listing

# --- after it ------------------------------------------------------------------
wait_run_done 150 || fatal "the run completes"
read_window finished || fatal "the reader finds the window's client area after the run"
check_eq "after the run, the finished texts; the counter and the bar are gone" \
    "dialog${TAB}Quorvel Tavrin Memories${TAB}1${TAB}-
pushbutton${TAB}Close${TAB}1${TAB}-
statictext${TAB}Quorvel${TAB}1${TAB}-
statictext${TAB}Tavrin Memories${TAB}1${TAB}-
statictext${TAB}Finished!${TAB}1${TAB}-
statictext${TAB}Skins and Sound Effects are now ready for use!${TAB}1${TAB}-
statictext${TAB}(This file must be run once per user)${TAB}1${TAB}-" "$(sed -n 1,7p "$ART/finished.txt")"
check_eq "after the run, nothing more is listed: not the hidden bar" 7 "$(wc -l <"$ART/finished.txt")"
read_walk walk-finished || fatal "the reader walks the window's children after the run"
check_walk_agrees walk-finished finished
check_eq "walking after the run, each child reads as listed" \
    "$(sed -n 2,7p "$ART/finished.txt" | cut -f1,2)" "$(walk_rows walk-finished 1 6)"
check "the installer keeps running while it is read" installer_alive
finish
