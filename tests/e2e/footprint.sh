#!/bin/bash
# Usage (through with-wine.sh): footprint.sh
#
# A whole run (the window, the pack, the close glyph) writes nowhere but the
# skins and sounds folders. Wine writes files and keys of its own for any
# program and for a click, so a minimal window program (the probe's own
# window) runs first and gets a click too; then:
#   - every file of the prefix that the installer's run makes, changes or
#     deletes is in those two folders, or one the minimal run also touched,
#     or Wine's registry files, which wineserver saves now and then (the
#     keys are compared on their own);
#   - every registry key the installer's run adds or deletes is one the
#     minimal run also added or deleted, leaving aside Wine's cache of the
#     system parameters, a volatile key that Wine's user32 fills as programs
#     read them (a click on the installer's glyph adds its Mouse key).
. "$(dirname "$0")/lib.sh"

FOLDERS_RE="^\./drive_c/users/$QV_WINE_ACCOUNT/AppData/Roaming/Quorvel/(skins|sounds)(/|$)"
# The registry files, their temporary files while wineserver saves them, and
# the folder they are in.
REGISTRY_FILES_RE='^\.(/[^/]*\.(reg|tmp))?$'

# files NAME: path, size and modification time of everything in the prefix.
files() { (cd "$WINEPREFIX" && find . -printf '%p %s %T@\n' | sort) >"$ART/files-$1.txt"; }
# keys NAME: every registry key, as reg.exe exports them (to a file outside
# the prefix, so the export itself writes nothing in it).
keys() {
    local hive
    for hive in HKEY_LOCAL_MACHINE HKEY_CURRENT_USER HKEY_USERS; do
        $QV_WINE_RUN "$QV_WINE" reg export "$hive" "Z:$SCRATCH/$1-$hive.reg" /y </dev/null \
            >>"$SCRATCH/reg.log" 2>&1 || return 1
    done
    cat "$SCRATCH/$1"-*.reg | iconv -f UTF-16 -t UTF-8 | tr -d '\r' | grep '^\[' |
        grep -vF '\Software\Wine\Temporary System Parameters\' | sort -u >"$ART/keys-$1.txt"
}
# changed KIND A B: the entries of KIND (files or keys) in A or B but not in
# both; for files, the paths only.
changed() {
    comm -3 "$ART/$1-$2.txt" "$ART/$1-$3.txt" | sed 's/^\t//' |
        if [ "$1" = files ]; then sed 's/ [0-9]* [0-9.]*$//'; else cat; fi | sort -u
}

make_install_folders
keys before || fatal "the registry can be exported"
files before
# The probe's window (10,10 240x120), clicked on its title bar, as the
# installer's window is outside its client area, and then closed.
$QV_WINE_RUN "$QV_WINE" "$QV_PROBE" show-window "Minimal" 60 </dev/null >"$SCRATCH/minimal.out" 2>>"$SCRATCH/probe.log" &
minimal_pid=$!
wait_until 30 grep -qs shown "$SCRATCH/minimal.out" || fatal "the minimal window program shows its window"
xdotool mousemove 130 20 click 1
probe close QvProbeWindow >/dev/null || fatal "the minimal window program is closed"
wait "$minimal_pid" || fatal "the minimal window program ends"
keys minimal || fatal "the registry can be exported"
files minimal

start_installer
wait_form 60 || fatal "the installer's window shows"
wait_run_done 60 || fatal "the run completes"
click_glyph $(form_origin)
wait_installer_gone 30 || fatal "the close glyph ends the program"
check_eq "the exit code" 0 "$INSTALLER_RC"
keys installer || fatal "the registry can be exported"
files installer

changed files before minimal >"$ART/files-by-minimal.txt"
changed files minimal installer >"$ART/files-by-installer.txt"
check "the run writes in the skins and sounds folders" grep -qE "$FOLDERS_RE" "$ART/files-by-installer.txt"
outside=$(grep -vE "$FOLDERS_RE|$REGISTRY_FILES_RE" "$ART/files-by-installer.txt" | comm -23 - "$ART/files-by-minimal.txt")
check_eq "no file elsewhere in the prefix is made, changed or deleted" "" "$outside"

changed keys before minimal >"$ART/keys-by-minimal.txt"
changed keys minimal installer >"$ART/keys-by-installer.txt"
check_eq "no registry key is added or deleted" "" "$(comm -23 "$ART/keys-by-installer.txt" "$ART/keys-by-minimal.txt")"
finish
