#!/bin/bash
# Usage (through with-wine.sh): uncaught.sh thrown|window|silent
#
# QV_INSTALLER is the uncaught program (uncaught.cpp), which stops on an
# error nothing catches, the way given, through the installer's own
# terminate handler. The standard error box says so under the program's
# title while the process waits, and OK ends the process with exit code 3.
# Set up as the installer is for /S (silent), it shows nothing and ends with
# exit code 3 at once.
. "$(dirname "$0")/lib.sh"

how=${1:?usage: uncaught.sh thrown|window|silent}
TEXT="The installer met an unexpected error and has stopped."

start_installer "$how"
if [ "$how" = silent ]; then
    wait_end_watching 60 || fatal "the program ends by itself"
    check_eq "the exit code" 3 "$INSTALLER_RC"
    check_eq "no window or box ever showed" "" "$SHOWN"
    finish
fi
wait_until 60 box_shown || fatal "a message box captioned \"$CAPTION\" comes up"
check_stopped_with_box "$TEXT" 3
# The stopped program's window procedure runs no more while the box shows.
check_eq "the stopped program's output" "" "$(grep -o reentered "$SCRATCH/installer.log" | sort -u)"
finish
