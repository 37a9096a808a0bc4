#!/bin/bash
# Usage (through with-wine.sh): uncaught.sh thrown|window
#
# QV_INSTALLER is the uncaught program (uncaught.cpp), which stops on an
# error nothing catches, the way given, through the installer's own
# terminate handler. The standard error box says so under the program's
# title while the process waits, and OK ends the process with exit code 3.
. "$(dirname "$0")/lib.sh"

how=${1:?usage: uncaught.sh thrown|window}
TEXT="The installer met an unexpected error and has stopped."

start_installer "$how"
wait_until 60 box_shown || fatal "a message box captioned \"$CAPTION\" comes up"
check "the process waits while the box shows" installer_alive
read_box 30 || fatal "the box can be read and closed"
check_eq "the box's text" "$TEXT" "$BOX_TEXT"
check_eq "the box's icon" error "$BOX_ICON"
check_eq "the box's buttons" OK "$BOX_BUTTONS"
check_eq "the box closes with OK" 1 "$BOX_CLOSED"
wait_installer_gone 60 || fatal "the process ends once the box is closed"
check_eq "the exit code" 3 "$INSTALLER_RC"
# The stopped program's window procedure runs no more while the box shows.
check_eq "the stopped program's output" "" "$(grep -o reentered "$SCRATCH/installer.log" | sort -u)"
finish
