#!/bin/bash
# The installer left alone: its windows are as the task bar and the user
# expect, the install run starts by itself about a second after the window
# shows, installs in manifest order and does not start again.
. "$(dirname "$0")/lib.sh"

# The pages mark the end of the run: they go after the last file.
make_install_folders
start_installer
wait_until 60 form_shown || fatal "the installer's window shows"
echo "       window shown $(($(now_ms) - INSTALLER_STARTED_MS)) ms after the start"

# --- the run starts by itself ------------------------------------------------
wait_until 30 count_at_least 1 || fatal "a first file is installed without any user action"
check "the run copies the manifest's first line first" test -e "$(target_of 0)"
# The timer's period starts with the window, after the process: the first
# file is written a second or more after the process started, however slow
# the machine (a busy one only makes it later). An upper bound would only
# measure the machine.
first_ms=$(stat -c %.3Y "$(target_of 0)")
delay=$((${first_ms/./} - INSTALLER_STARTED_MS))
echo "       first file written $delay ms after the process started"
check "the run waits for the start timer's second" test "$delay" -ge 1000
# X may map the window before its first paint reaches the screen: look
# again until the yellow circle is there (or give up and report what shows).
IFS=, read -r fl ft _ _ <<<"$FORM_RECT"
circle_painted() {
    screenshot installing
    [ "$(pixel_at "$ART/installing.png" $((fl + 60)) $((ft + 180)))" = "233,211,23" ]
}
wait_until 10 circle_painted

# --- the windows -------------------------------------------------------------
probe windows >"$ART/windows.txt" || fatal "the probe lists the windows"
forms=$(awk -F'\t' '$1 == "TForm1"' "$ART/windows.txt")
apps=$(awk -F'\t' '$1 == "TApplication"' "$ART/windows.txt")
check_eq "there is one TForm1 window" 1 "$(grep -c . <<<"$forms")"
check_eq "there is one TApplication window" 1 "$(grep -c . <<<"$apps")"
IFS=$'\t' read -r _ form_text form_owner form_rect form_visible form_enabled <<<"$forms"
IFS=$'\t' read -r _ app_text app_owner app_rect _ _ <<<"$apps"
check_eq "the TForm1 window's text" "Form1" "$form_text"
check_eq "the TForm1 window is owned by the TApplication window" "TApplication" "$form_owner"
check_eq "the TForm1 window is 360x360 and centred on the screen" "$FORM_RECT" "$form_rect"
check_eq "the TForm1 window is visible and enabled" "1 1" "$form_visible $form_enabled"
check_eq "the TApplication window carries the title" "$CAPTION" "$app_text"
check_eq "the TApplication window has no owner" "-" "$app_owner"
IFS=, read -r al at ar ab <<<"$app_rect"
check "the TApplication window has zero size" test "$al" = "$ar" -a "$at" = "$ab"

# Round and borderless: the window's corners show the (black) root window;
# inside, the form's grey ring and the yellow circle.
corners=
for xy in "5 5" "354 5" "5 354" "354 354"; do
    read -r x y <<<"$xy"
    corners+="$(pixel_at "$ART/installing.png" $((fl + x)) $((ft + y))) "
done
check_eq "the window's corners are cut away" "0,0,0 0,0,0 0,0,0 0,0,0 " "$corners"
check_eq "the form's grey shows between the window's edge and the circle" \
    "105,106,103" "$(pixel_at "$ART/installing.png" $((fl + 10)) $((ft + 180)))"
check_eq "the yellow circle is drawn" "233,211,23" "$(pixel_at "$ART/installing.png" $((fl + 60)) $((ft + 180)))"

# --- the run ends and is not repeated ----------------------------------------
wait_run_done 30 || fatal "the run completes"
mtimes "$QUORVEL" >"$ART/mtimes-after-run.txt"
# Files are written in manifest order, with the run's pause of a tenth of a
# second after each (a lower bound only: a busy machine makes gaps longer).
order_ok=1
short_gaps=()
prev=
for ((i = 0; i < ${#LINES[@]}; i++)); do
    t=$(stat -c %.9Y "$(target_of "$i")" 2>/dev/null) || { order_ok=0; break; }
    if [ -n "$prev" ]; then
        [ "$(echo "$t < $prev" | bc)" = 1 ] && order_ok=0
        [ "$(echo "$t - $prev < 0.09" | bc)" = 1 ] && short_gaps+=("${LINES[$i]}")
    fi
    prev=$t
done
check "files are written in manifest order" test "$order_ok" = 1
check_eq "each file comes at least 90 ms after the one before" "" "${short_gaps[*]}"
# Three more timer periods: a second run would rewrite the first file. (A
# quiet period, not a wait: a slow machine can only hide a second run here,
# never fail a good program.)
sleep 3
mtimes "$QUORVEL" >"$ART/mtimes-later.txt"
check "no second run rewrites anything" cmp -s "$ART/mtimes-after-run.txt" "$ART/mtimes-later.txt"
check "the installer keeps running after the run" installer_alive
finish
