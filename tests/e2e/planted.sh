#!/bin/bash
# Usage (through with-wine.sh): planted.sh beside|system-folder
#
# DLLs named like system DLLs, each leaving a marker when loaded, with Wine
# told to prefer such files to its own (as Windows treats a DLL that is not
# a KnownDLL):
#   beside         planted beside the installer, as a web page can drop them
#                  into a download folder: none is loaded, and the installer
#                  installs as usual and answers a screen reader; then the
#                  control: a program beside them that loads DLLs the plain
#                  way gets every one of them (so each "not loaded" means
#                  something)
#   system-folder  the control: the fake common controls in the system
#                  folder are loaded (so the test sees a real load), and the
#                  installer stops with an error instead of using them
. "$(dirname "$0")/lib.sh"

case=${1:?usage: planted.sh beside|system-folder}
: "${QV_PLANTED_DLLS:?}"
# Not version.dll: Wine's own user32 imports it, so Wine loads it with user32
# when the process starts, before any code of the program can run (Windows'
# user32 does not).
NAMES=(comctl32 uxtheme dwmapi cryptbase oleacc)

downloads=$WINEPREFIX/drive_c/users/$QV_WINE_ACCOUNT/Downloads
markers=$WINEPREFIX/drive_c/qv-markers
mkdir -p "$downloads" "$markers"
cp "$QV_INSTALLER" "$downloads/"
QV_INSTALLER=$downloads/$(basename "$QV_INSTALLER")
export QV_MARKER_DIR='C:\qv-markers'
overrides=$(IFS=,; echo "${NAMES[*]}")
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$overrides=n,b"
loaded() { (cd "$markers" && ls); }
# The machine a PE file is built for, in hex: 014c i386, 8664 x86-64.
pe_machine() {
    local header
    header=$(od -An -tu4 -j60 -N4 "$1") || return
    od -An -tx2 -j$((header + 4)) -N2 "$1" | tr -d ' '
}

make_install_folders
case $case in
beside)
    for name in "${NAMES[@]}"; do
        cp "$QV_PLANTED_DLLS/$name.dll" "$downloads/"
    done
    start_installer
    wait_form 60 || fatal "the installer's window shows"
    wait_run_done 60 || fatal "the run completes"
    # A screen reader's question makes the installer load the accessibility
    # library.
    probe accessible TForm1 >"$ART/accessible.txt" || fatal "the window answers a screen reader"
    check "every file is installed" cmp_installed 0 $((${#LINES[@]} - 1))
    check_eq "no planted DLL is loaded" "" "$(loaded)"
    click_glyph $(form_origin)
    check "the close glyph ends the program" wait_installer_gone 30
    check_eq "no planted DLL is loaded by the end" "" "$(loaded)"
    cp "$QV_PLANTED_DLLS/plain_loader.exe" "$downloads/"
    $QV_WINE_RUN "$QV_WINE" "$downloads/plain_loader.exe" "${NAMES[@]}" </dev/null 2>>"$SCRATCH/probe.log" |
        tr -d '\r' >"$ART/plain-loader.txt" || fatal "the plain program runs"
    check_eq "a plain program beside them loads every planted DLL" \
        "$(printf '%s.dll.loaded\n' "${NAMES[@]}" | sort)" "$(loaded | sort)"
    ;;
system-folder)
    # A 32-bit program's system folder in a 64-bit prefix is syswow64. The
    # prefix's system folders are linked to the template's: unlink first.
    system_folder=system32
    [ "$(pe_machine "$QV_INSTALLER")" = 014c ] && [ -d "$WINEPREFIX/drive_c/windows/syswow64" ] &&
        system_folder=syswow64
    system_dll=$WINEPREFIX/drive_c/windows/$system_folder/comctl32.dll
    rm -f "$system_dll"
    cp "$QV_PLANTED_DLLS/comctl32.dll" "$system_dll"
    start_installer
    marker_there() { [ -e "$markers/comctl32.dll.loaded" ]; }
    check "the common controls from the system folder are loaded" wait_until 60 marker_there
    read_box 60 || fatal "the installer reports the unusable library"
    check_eq "the box names what is missing" \
        "Cannot find InitCommonControlsEx in a system library. $(probe message 127)." "$BOX_TEXT"
    check "the program then ends" wait_installer_gone 30
    check_eq "its exit code" 1 "$INSTALLER_RC"
    check "nothing is installed" absent_from 0
    ;;
*) fatal "known case" "unknown case: $case" ;;
esac
finish
