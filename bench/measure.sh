#!/usr/bin/env bash
# Usage (through tests/harness/wine.py): measure.sh ours|peer|floor EXE PACK [silent]
# (BENCH_WATCH_S: seconds to wait for the finished view, default 30)
#
# silent (ours and the peer): the installer is started with /S, as Windows'
# Active Setup starts our copy at an account's first logon, and shows no
# window; the run is finished when the process ends with the twelve files in
# place. Without it, the window is watched as below.
#
# One timed run in the fresh prefix and display wine.py gives. Wine is
# brought up first, as on a desktop where the user double-clicks an
# installer: "cmd /c exit" starts the prefix's wineserver and system
# services, and a console program that waits on a pipe keeps them running
# until the run ends. Then bench/out/xwatch starts the program and prints
# paint_ms, done_ms, maxrss_kb, ... (see xwatch.c); this script prints them
# on one line prefixed with the program's role and mode=window or silent.
set -euo pipefail
role=$1 exe=$2 pack=$3 mode=${4:-window}
here=$(dirname "$(realpath "$0")")
# Wine runs as its own account, which may not reach the checkout (one in a
# home folder of mode 0700): it runs a copy in the run's folder.
copy=$QV_RUN_DIR/$(basename "$exe")
cp -- "$exe" "$copy"
chmod 0644 "$copy"
exe=$copy

# Wine first starts alone: two Wine processes starting a fresh prefix's
# server at once sometimes fail ("chdir to .../server-...").
wine_up() { $QV_WINE_RUN "$QV_WINE" cmd.exe /c exit </dev/null >/dev/null 2>&1 8>&-; }
wine_up || wine_up || wine_up || { echo "measure.sh: Wine does not start" >&2; exit 1; }

# Wine runs cmd.exe in a process of its own (the loader's pid runs
# start.exe). It is found by its comm: under qemu-user, cmdline may be the
# emulator's.
cmd_pids() {
    local f
    for f in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
        [ "$(cat "${f%/environ}/comm" 2>/dev/null)" = cmd.exe ] && echo "${f%/environ}"
    done
    return 0
}
# The harness keeps a cmd.exe of its own: only a new one is ours.
before=" $(cmd_pids | tr '\n' ' ') "
# The keep-alive: cmd.exe reading a FIFO that this shell holds open (read and
# write, so neither side's open blocks); closing it ends cmd.exe. No other
# command may inherit it: Wine's services would keep it open.
mkfifo "$QV_RUN_DIR/hold"
exec 8<>"$QV_RUN_DIR/hold"
$QV_WINE_RUN "$QV_WINE" cmd.exe <"$QV_RUN_DIR/hold" >/dev/null 2>&1 8>&- &
hold=$!
# Timing starts once its cmd.exe runs.
keep_alive_runs() {
    local p
    for p in $(cmd_pids); do
        [[ $before == *" $p "* ]] || return 0
    done
    return 1
}
for _ in $(seq 100); do keep_alive_runs && break; sleep 0.05; done

# The twelve files each installer must leave, with their sizes.
files=()
while IFS= read -r line || [ -n "$line" ]; do
    line=${line%$'\r'}
    [ -n "$line" ] || continue
    case $line in *.zip) folder=skins ;; *) folder=sounds ;; esac
    files+=(-f "$QV_APPDATA/Quorvel/$folder/$line:$(stat -c %s "$pack/$line")")
done <"$pack/CONTENTS.txt"

# Wine's button-face colour (the background of the floor's window and of the
# NSIS dialog) and our disc's yellow, RGB(233,211,23).
face=f5f5f5
disc=e9d317
args=()
case $mode-$role in
window-ours)
    # First paint: a point of the yellow disc no control covers. Finished
    # view: all files in place and the progress bar gone, the disc showing
    # where only the bar was (left of the "once per user" label).
    watch=(-n Form1 -p "60,250,$disc" -d "70,188,$disc" "${files[@]}") ;;
window-peer)
    # First paint: the dialog's face below the "Show details" button.
    # Finished view: all files in place and the title "... Setup: Completed".
    watch=(-n "Tavrin Memories Setup" -p "200,150,$face" -t Completed "${files[@]}") ;;
window-floor)
    # First paint: the window's face. Finished: the program has ended.
    watch=(-n Floor -p "20,20,$face" -x) ;;
silent-ours | silent-peer)
    # No window to watch: finished when the process ends, all files in place.
    # NSIS reads its switch only in capitals; ours takes any case.
    watch=(-x "${files[@]}")
    args=(/S) ;;
*)
    echo "measure.sh: no $mode run for $role" >&2
    exit 2 ;;
esac

# To a file, not a pipe: the program inherits xwatch's output.
"$here/out/xwatch" -T "${BENCH_WATCH_S:-30}" "${watch[@]}" -- $QV_WINE_RUN "$QV_WINE" "$exe" "${args[@]}" \
    </dev/null >"$QV_RUN_DIR/watch.txt" 2>"$QV_RUN_DIR/watch.err" 8>&- || true
exec 8>&-
wait "$hold" 2>/dev/null || true
echo "$role mode=$mode $(tr '\n' ' ' <"$QV_RUN_DIR/watch.txt")"
