#!/bin/bash
# Usage (through with-wine.sh): profile.sh unicode|missing
#
# The user's shell folders point AppData somewhere else:
#   unicode  at C:\users\<account>\Пётр\AppData\Roaming, characters outside
#            the ANSI code page: the whole pack installs there
#   missing  at C:\users\<account>\Gone\AppData\Roaming, which does not
#            exist (a roaming profile that is not there): the lookup fails,
#            the error box says so, nothing is written anywhere, and the
#            close glyph then ends the program with exit code 1
. "$(dirname "$0")/lib.sh"

case=${1:?usage: profile.sh unicode|missing}
case $case in
unicode) NAME="Пётр" ;;
missing) NAME="Gone" ;;
*) fatal "known case" "unknown case: $case" ;;
esac
ROAMING_WIN="C:\\users\\$QV_WINE_ACCOUNT\\$NAME\\AppData\\Roaming"
ROAMING=$WINEPREFIX/drive_c/users/$QV_WINE_ACCOUNT/$NAME/AppData/Roaming
DEFAULT_QUORVEL=$QUORVEL

if [ "$case" = unicode ]; then
    QUORVEL=$ROAMING/Quorvel
    SKINS=$QUORVEL/skins
    SOUNDS=$QUORVEL/sounds
    # The folder is there, as for a user who has logged on before.
    mkdir -p "$ROAMING"
    give_to_account "$WINEPREFIX/drive_c/users/$QV_WINE_ACCOUNT/$NAME"
fi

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

account_folder() { ls -A "$WINEPREFIX/drive_c/users/$QV_WINE_ACCOUNT"; }
if [ "$case" = missing ]; then
    # The companion's folders where the account would have them: the failed
    # lookup must not fall back to them.
    make_install_folders
    mtimes "$WINEPREFIX/drive_c" >"$ART/before.txt"
    start_installer
    wait_form 60 || fatal "the installer's window shows"
    read -r left top < <(form_origin)
    read_box 30 || fatal "the run reports its error"
    check_eq "the box's text" "Cannot find the application data folder." "$BOX_TEXT"
    check_eq "the box is owned by the installer's window" TForm1 "$BOX_OWNER"
    check_eq "the box shows the error icon" error "$BOX_ICON"
    click_glyph "$left" "$top"
    check "the close glyph then ends the program" wait_installer_gone 20
    check_eq "the exit code tells the run stopped on an error" 1 "${INSTALLER_RC:-}"
    mtimes "$WINEPREFIX/drive_c" >"$ART/after.txt"
    # Wine's own registry files live above drive_c; below it, only what a
    # program writes.
    check "nothing under drive C: is new, changed or gone" cmp -s "$ART/before.txt" "$ART/after.txt" ||
        diff "$ART/before.txt" "$ART/after.txt" | head -20 | sed 's/^/       /'
    check "the missing folder is not made" test ! -e "$WINEPREFIX/drive_c/users/$QV_WINE_ACCOUNT/$NAME"
    finish
fi

make_install_folders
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
