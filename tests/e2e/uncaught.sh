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
check_stopped_with_box "$TEXT" 3
# The stopped program's window procedure runs no more while the box shows.
check_eq "the stopped program's output" "" "$(grep -o reentered "$SCRATCH/installer.log" | sort -u)"
finish
