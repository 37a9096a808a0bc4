#!/bin/bash
# Usage (through with-wine.sh): drag.sh across-start|close-while-held
#
#   across-start      a long drag held across the start of the run: pressed
#                     on the disc as soon as the window shows and moved
#                     slowly until well past the start timer's second. The
#                     window follows the mouse while the button is held,
#                     stops at the release and stays put when the mouse moves
#                     on without a button; the run happens once and installs
#                     everything.
#   close-while-held  the window is closed (as the task bar does) while it is
#                     being dragged: the program ends once the drag is over.
. "$(dirname "$0")/lib.sh"

case=${1:?usage: drag.sh across-start|close-while-held}
case $case in across-start | close-while-held) ;; *) fatal "known case" "unknown case: $case" ;; esac

make_install_folders
start_installer
wait_form 60 || fatal "the installer's window shows"
shown_ms=$(now_ms)
read -r left top < <(form_origin)
check_eq "the window's place" "332 204" "$left $top"
place() { xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name '^Form1$' | head -1)" |
    awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } END { print x, y }'; }

# settled: the window's place, once two looks in a row agree (in SETTLED).
settled() {
    local a
    a=$(place)
    sleep 0.2
    SETTLED=$(place)
    [ "$a" = "$SETTLED" ]
}
step() { x=$((x + 1)) steps=$((steps + 1)); xdotool mousemove "$x" "$y"; pause 0.05; }

# Press on the disc and move a pixel at a time. The start timer is set when
# the window is made, before it shows, so holding until two seconds after
# the window showed covers the moment it falls due.
x=$((left + 60)) y=$((top + 180)) steps=0
xdotool mousemove "$x" "$y" mousedown 1
for _ in 1 2 3 4 5; do step; done
moved() { [ "$(place)" != "$left $top" ]; }
wait_until 10 moved || fatal "the window moves with the mouse"
# From here the system's move loop has the mouse.
if [ "$case" = close-while-held ]; then
    probe close TForm1 || fatal "the close is sent"
    for _ in 1 2 3 4 5; do step; done
    xdotool mouseup 1
    check "the program ends once the drag is over" wait_installer_gone 60
    echo "       exit code ${INSTALLER_RC:-none}; $(installed_count) of ${#LINES[@]} files installed"
    # Either the close came first and nothing was installed, or the run had
    # begun and went on to its end: never a run cut short.
    case ${INSTALLER_RC:-} in
    0)
        check "exit code 0: every file is installed" cmp_installed 0 $((${#LINES[@]} - 1))
        check "exit code 0: both pages are deleted" test ! -e "$SKINS/skinlist.html" -a ! -e "$SOUNDS/sounds.html"
        ;;
    1)
        check "exit code 1: nothing is installed" absent_from 0
        check "exit code 1: both pages are kept" test -e "$SKINS/skinlist.html" -a -e "$SOUNDS/sounds.html"
        ;;
    *) bad "the exit code is 0 or 1" "exit code: ${INSTALLER_RC:-none}" ;;
    esac
    finish
fi
at_hold=$(installed_count)
echo "       dragging with $at_hold files installed"
places=()
until [ "$(now_ms)" -ge $((shown_ms + 2000)) ] && [ "$steps" -ge 40 ]; do
    step
    ((steps % 10 == 0)) && places+=("$(place)")
done
wait_until 5 settled
read -r held_x held_y <<<"$SETTLED"
echo "       window places while held: ${places[*]}; then $SETTLED after $steps steps"
check "the window follows the mouse while the button is held" \
    test "$held_x" -ge $((left + steps - 10)) -a "$held_y" = "$top"
distinct=$(printf '%s\n' "${places[@]}" "$SETTLED" | sort -u | wc -l)
check "it moves step by step, not in one jump at the end ($distinct places)" test "$distinct" -ge 3
check_eq "no file comes while the button is held" "$at_hold" "$(installed_count)"

xdotool mouseup 1
wait_until 5 settled
released=$SETTLED
wait_run_done 60 || fatal "the run completes after the release"
# Moving on without a button, after the run: a window still stuck to the
# mouse would follow.
for ((i = 1; i <= 20; i++)); do
    xdotool mousemove $((x + 3 * i)) $((y + 2 * i))
    pause 0.02
done
# A quiet moment: only the absence of a move can be seen.
sleep 0.5
check_eq "the window stays where it was released when the mouse moves on" "$released" "$(place)"
check "every file is installed" cmp_installed 0 $((${#LINES[@]} - 1))
mtimes "$QUORVEL" >"$ART/after-run.txt"
# A quiet period, not a wait: a second run would rewrite the files.
sleep 2
mtimes "$QUORVEL" >"$ART/later.txt"
check "the run happens once" cmp -s "$ART/after-run.txt" "$ART/later.txt"
check "the installer keeps running" installer_alive
screenshot end
finish
