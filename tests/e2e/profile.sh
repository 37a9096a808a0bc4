#!/bin/bash
# An account whose application-data folder has characters outside the ANSI
# code page: the user's shell folders point AppData at
# C:\users\<account>\Пётр\AppData\Roaming, and the whole pack installs there.
. "$(dirname "$0")/lib.sh"

NAME="Пётр"
ROAMING_WIN="C:\\users\\$QV_WINE_ACCOUNT\\$NAME\\AppData\\Roaming"
ROAMING=$WINEPREFIX/drive_c/users/$QV_WINE_ACCOUNT/$NAME/AppData/Roaming
DEFAULT_QUORVEL=$QUORVEL
QUORVEL=$ROAMING/Quorvel
SKINS=$QUORVEL/skins
SOUNDS=$QUORVEL/sounds

# The folder is there, as for a user who has logged on before.
mkdir -p "$ROAMING"
give_to_account "$WINEPREFIX/drive_c/users/$QV_WINE_ACCOUNT/$NAME"

# A registry file in UTF-16, as regedit writes them, so no code page is
# involved on the way in.
reg=$WINEPREFIX/drive_c/appdata.reg
value=${ROAMING_WIN//\\/\\\\}
{
    printf '\xff\xfe'
    iconv -f UTF-8 -t UTF-16LE <<EOF
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders]
"AppData"="$value"

[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]
"AppData"="$value"
EOF
} >"$reg"
give_to_account "$reg"
$QV_WINE_RUN "$QV_WINE" regedit /S 'C:\appdata.reg' </dev/null >"$SCRATCH/regedit.log" 2>&1 \
    || fatal "regedit imports the shell folders"
$QV_WINE_RUN "$QV_WINE" regedit /E 'C:\check.reg' \
    'HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' \
    </dev/null >>"$SCRATCH/regedit.log" 2>&1
exported=$(iconv -f UTF-16 -t UTF-8 "$WINEPREFIX/drive_c/check.reg" 2>/dev/null | tr -d '\r' | grep '^"AppData"=')
check_eq "the registry names the folder" "\"AppData\"=\"$value\"" "$exported"

make_install_folders
account_folder() { ls -A "$WINEPREFIX/drive_c/users/$QV_WINE_ACCOUNT"; }
before=$(account_folder)
start_installer
wait_form 60 || fatal "the installer's window shows"
wait_run_done 30 || fatal "the run completes in $QUORVEL"
screenshot finished

check "every file is installed under ${NAME}, byte for byte" cmp_installed 0 $((${#LINES[@]} - 1))
check_eq "exactly the pack's files are there" "${#LINES[@]}" "$(find "$QUORVEL" -type f | wc -l)"
check "the pages there are deleted" test ! -e "$SKINS/skinlist.html" -a ! -e "$SOUNDS/sounds.html"
check "nothing goes to the account's usual folder" test ! -e "$DEFAULT_QUORVEL"
# Nothing new beside it, such as a folder whose name lost its letters.
check_eq "nothing new appears in the account's folder" "$before" "$(account_folder)"
check_none "no message box came up" visible_windows '#32770'
finish
