#!/bin/bash
# Usage: with-wine.sh [--] COMMAND ARGS...
#
# Runs COMMAND with a fresh Wine prefix and a fresh Xvfb display of its own,
# then stops both, deletes the prefix and exits with COMMAND's exit code
# (128+N if COMMAND died of signal N; 124 if it ran past QV_RUN_LIMIT; 125 if
# the harness itself failed).
#
# Exported to COMMAND:
#   WINEPREFIX   the fresh prefix (a copy of the template)
#   DISPLAY      the fresh Xvfb display
#   HOME         an empty folder of the run's own; the prefix's Desktop,
#                Documents, ... link to it
#   USER, LOGNAME  the account Wine runs as
#   WINEDEBUG    -all (or $QV_WINEDEBUG)
#   WINEDLLOVERRIDES  mscoree,mshtml=  (no Mono/Gecko prompts)
#   QV_WINE      the Wine loader: /usr/lib/wine/wine64, or /usr/lib/wine/wine
#                for a 32-bit prefix
#   WINEARCH     win64 or win32, as QV_WINE_ARCH asks
#   QV_WINESERVER  /usr/lib/wine/wineserver (e.g. "$QV_WINE_RUN $QV_WINESERVER -w")
#   QV_WINE_RUN  command prefix that runs a command as the Wine account:
#                empty for the calling account; with QV_WINE_USER
#                "/usr/sbin/runuser -p -u USER -- env -C QV_RUN_DIR" (environment
#                kept, started in the run's folder: give paths whole). Use it
#                unquoted: $QV_WINE_RUN "$QV_WINE" prog.exe
#   QV_WINE_ACCOUNT  that account's name (also the C:\users\<name> folder)
#   QV_APPDATA   unix path of C:\users\<account>\AppData\Roaming
#   QV_RUN_DIR   the run's temporary folder (holds prefix/, home/, tmp/);
#                deleted afterwards, a place for scratch files
#   TMPDIR       $QV_RUN_DIR/tmp, writable by the Wine account; Wine keeps
#                its server socket there (Windows' %TEMP% is unaffected)
# COMMAND itself runs as the calling account (root can then prepare files,
# mounts, permissions) and reaches Wine through $QV_WINE_RUN.
#
# Settings read:
#   QV_WINE_ARCH      win64 (default): a 64-bit prefix, which runs 64-bit
#                     and 32-bit programs; win32: a 32-bit prefix, as on
#                     32-bit Windows, for the 32-bit build
#   QV_WINE_USER      run Wine as this unprivileged account (needs root;
#                     the account is created if missing)
#   QV_WINE_TEMPLATE  template area (see wine-template.sh); default
#                     /tmp/qv-wine-template-<calling account>
#   QV_SCREEN         Xvfb screen, default 1024x768x24
#   QV_DPI            screen density in dots per inch (e.g. 144), set in the
#                     prefix's registry before COMMAND starts
#   QV_RUN_LIMIT      seconds COMMAND may run; past them the run prints
#                     what is still running (every process of the run and
#                     of the prefix, with its age), stops COMMAND and exits
#                     with 124. Set a little under the test runner's own
#                     timeout, whose kill prints nothing.
#   QV_KEEP_PREFIX=1  keep the run's folder and print where it is
#   QV_ARTIFACTS      passed through untouched
set -uo pipefail

here=$(dirname "$(realpath "$0")")

die() { echo "with-wine.sh: $*" >&2; exit 125; }

. "$here/wine-kind.sh"

[ "${1:-}" = "--" ] && shift
[ $# -ge 1 ] || die "usage: with-wine.sh [--] COMMAND ARGS..."

me=$(id -un)
acct=${QV_WINE_USER:-$me}
if [ "$acct" != "$me" ]; then
    [ "$(id -u)" -eq 0 ] || die "QV_WINE_USER needs root"
    run_as=(/usr/sbin/runuser -p -u "$acct" --)   # completed below with the run's folder
else
    run_as=()
fi
screen=${QV_SCREEN:-1024x768x24}
[[ $screen =~ ^[0-9]+x[0-9]+(x[0-9]+)?$ ]] || die "bad QV_SCREEN: $screen"
if [ -n "${QV_DPI:-}" ]; then
    [[ $QV_DPI =~ ^[1-9][0-9]{1,3}$ ]] || die "bad QV_DPI: $QV_DPI"
fi
if [ -n "${QV_RUN_LIMIT:-}" ]; then
    [[ $QV_RUN_LIMIT =~ ^[1-9][0-9]*$ ]] || die "bad QV_RUN_LIMIT: $QV_RUN_LIMIT"
fi

# How long each step of the start took, for a start that fails.
phases=
phase_from=${EPOCHREALTIME/./}
phase_done() {
    local t=${EPOCHREALTIME/./}
    phases+=" $1 $(((t - phase_from) / 1000)) ms,"
    phase_from=$t
}
start_failed() {
    echo "with-wine.sh: $1" >&2
    echo "with-wine.sh: start steps:${phases%,}" >&2
    [ -s "$run/start.log" ] && { echo "with-wine.sh: the ready probe said:" >&2; uniq "$run/start.log" | tail -n 20 >&2; }
    exit 125
}

tpl=$("$here/wine-template.sh" "${QV_WINE_TEMPLATE:-/tmp/qv-wine-template-$me}") \
    || die "no template"
phase_done template

# Start time of process $1 (empty if it is gone): with the pid it names a
# process for good, as pids are reused.
proc_start() {
    local s f
    read -r s 2>/dev/null </proc/"$1"/stat || return 0
    s=${s##*) }
    read -r -a f <<<"$s"
    echo "${f[19]}"
}

# The pids of every process started with prefix $1, one per line.
prefix_pids() {
    local f
    while read -r f; do
        f=${f#/proc/}
        echo "${f%/environ}"
    done < <(grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null)
}

# SIGKILLs every process started with prefix $1 (wineserver, Wine's own
# services, anything COMMAND left behind) and waits until they are gone.
# Faster than "wineserver -k" (about 0.75 s) and also catches processes whose
# server has already died. A process can start another between the scan and
# the kill (a launcher its program, a service a driver host), so the scan is
# made again until it finds none.
kill_prefix_procs() {
    local p st alive pids
    for _ in {1..20}; do
        mapfile -t pids < <(prefix_pids "$1")
        [ ${#pids[@]} -eq 0 ] && return
        kill -KILL "${pids[@]}" 2>/dev/null
        for _ in {1..300}; do
            alive=
            for p in "${pids[@]}"; do
                st=
                read -r st 2>/dev/null </proc/"$p"/stat || continue
                st=${st##*) }
                case ${st%% *} in Z | X) ;; *) alive=1; break ;; esac
            done
            [ -z "$alive" ] && break
            sleep 0.01
        done
        [ -n "$alive" ] && break
    done
    echo "with-wine.sh: processes of $1 did not end" >&2
}

# A test may mount something inside the run's folder (a tiny tmpfs, say):
# rm -rf cannot remove a mount point and must not delete through a bind
# mount, so these go first, deepest first.
unmount_below() {
    local m
    awk -v p="$1/" 'index($2, p) == 1 { print $2 }' /proc/self/mounts | sort -r |
        while read -r m; do
            umount "$m" 2>/dev/null || umount -l "$m"
        done
}

# A run whose with-wine.sh was killed outright (ctest's timeout sends
# SIGKILL) leaves its folder, Xvfb and Wine processes; the next run clears
# them. Each run's "owner" file names its with-wine.sh and Xvfb.
sweep_stale_runs() {
    local d pid start xp xs
    for d in "${TMPDIR:-/tmp}"/qv-wine.??????; do
        [ -O "$d/owner" ] || continue
        pid='' start='' xp='' xs=''
        read -r pid start xp xs 2>/dev/null <"$d/owner"
        # An owner file is replaced whole, never written in place, so an
        # empty read means a run is just starting: leave it.
        [ -z "$pid" ] && continue
        [ "$(proc_start "$pid")" = "$start" ] && continue
        # Only the sweeper whose rename succeeds goes on.
        mv "$d/owner" "$d/swept.$$" 2>/dev/null || continue
        if [ -n "$xp" ] && [ "$(proc_start "$xp")" = "$xs" ]; then
            kill -KILL "$xp" 2>/dev/null
        fi
        kill_prefix_procs "$d/prefix"
        unmount_below "$d"
        rm -rf "$d"
    done
}
sweep_stale_runs

run=$(mktemp -d "${TMPDIR:-/tmp}/qv-wine.XXXXXX") || die "mktemp failed"
pfx=$run/prefix
# The account starts in the run's folder: the caller's working folder (a
# build folder in a home of mode 0700, say) may be closed to it, and Wine's
# programs then lose their current folder.
[ ${#run_as[@]} -gt 0 ] && run_as+=(env -C "$run")
# Wine's server socket, $run/tmp/wine-XXXXXX/server-DEV-INODE/socket, must
# fit the 108 bytes of a socket address.
if [ ${#run} -gt 60 ]; then
    rmdir "$run"
    die "TMPDIR is too long a path for Wine's server socket: ${TMPDIR:-/tmp}"
fi
# Written aside and renamed, so that a sweeping run never reads it half made.
write_owner() {
    echo "$*" >"$run/owner.new" && mv -f "$run/owner.new" "$run/owner"
}
write_owner "$$ $(proc_start $$)"
xpid=
cpid=
cleaned=

# shellcheck disable=SC2317  # called by the EXIT trap
cleanup() {
    [ -n "$cleaned" ] && return
    cleaned=1
    # Still running only when a signal ended the wait; no job report for it.
    [ -n "$cpid" ] && disown "$cpid" 2>/dev/null
    # Keeps the scan for the prefix's processes from listing its own grep.
    unset WINEPREFIX
    if [ -d "$pfx/drive_c" ]; then
        if [ "${QV_KEEP_PREFIX:-}" = 1 ]; then
            # An orderly stop writes the registry out for inspection.
            WINEPREFIX=$pfx "${run_as[@]}" "$WINE_SERVER" -k </dev/null >/dev/null 2>&1
            WINEPREFIX=$pfx "${run_as[@]}" "$WINE_SERVER" -w </dev/null >/dev/null 2>&1
        fi
        kill_prefix_procs "$pfx"
    fi
    if [ -n "$xpid" ]; then
        kill -TERM "$xpid" 2>/dev/null
        wait "$xpid" 2>/dev/null
    fi
    if [ "${QV_KEEP_PREFIX:-}" = 1 ]; then
        rm -f "$run/owner"
        echo "with-wine.sh: kept $run" >&2
    else
        unmount_below "$run"
        rm -rf "$run"
    fi
}

# Bash runs the EXIT trap also when a signal (INT, TERM, HUP) ends it, and
# then ends by that signal; a SIGKILL is left to the next run's sweep.
trap cleanup EXIT

# A display of the run's own. Each number is taken under a lock that this
# script holds until it ends, after its Xvfb has stopped: left to Xvfb alone,
# a new server could take the number of one still shutting down, which then
# removes the new server's socket. A number that another X server holds makes
# Xvfb fail, and the next is tried. Xvfb writes the number once it accepts
# clients.
start_xvfb() {
    local n lockfile fifo=$run/xvfb.fd
    for n in $(seq 100 299); do
        lockfile=/tmp/qv-wine-display-$n.lock
        [ -e "$lockfile" ] || : >>"$lockfile" 2>/dev/null
        exec {xlock}<"$lockfile" || continue
        if flock -n "$xlock"; then
            mkfifo "$fifo" || die "mkfifo failed"
            Xvfb ":$n" -displayfd 3 -screen 0 "$screen" -nolisten tcp -ac \
                3>"$fifo" </dev/null >"$run/xvfb.log" 2>&1 {xlock}<&- &
            xpid=$!
            display=
            read -r -t 30 display <"$fifo"
            rm -f "$fifo"
            [ "$display" = "$n" ] && return 0
            kill -KILL "$xpid" 2>/dev/null
            wait "$xpid" 2>/dev/null
            xpid=
        fi
        exec {xlock}<&-
    done
    cat "$run/xvfb.log" >&2
    return 1
}
unset XAUTHORITY
display=
start_xvfb || die "Xvfb did not start"
write_owner "$$ $(proc_start $$) $xpid $(proc_start "$xpid")"
phase_done display

# Files Wine writes to are copied; the DLL folders (system32, winsxs and, in
# a 64-bit prefix, the 32-bit syswow64: over 1 GB that Wine only reads) are
# hard links. A hard link to the registry files would not do: wineserver
# rewrites them in place.
mkdir "$pfx" "$run/home" "$run/tmp" || die "mkdir failed"
# A template is remade (Wine upgraded, say) under its lock held exclusively:
# the copy holds it shared, so it never reads one half replaced.
exec {tlock}<"$tpl.lock" && flock -s "$tlock" || die "cannot lock $tpl"
[ -f "$tpl/.complete" ] || die "the template $tpl went away"
dll_folders=()
for folder in system32 syswow64 winsxs; do
    [ -d "$tpl/prefix/drive_c/windows/$folder" ] && dll_folders+=("$tpl/prefix/drive_c/windows/$folder")
done
(cd "$tpl/prefix" && tar --exclude=./wineserver --exclude=./drive_c/windows/system32 \
    --exclude=./drive_c/windows/syswow64 --exclude=./drive_c/windows/winsxs \
    -cf - .) | tar -xf - -C "$pfx" || die "copying the template failed"
cp -al "${dll_folders[@]}" "$pfx/drive_c/windows/" || die "linking the DLL folders failed"
exec {tlock}<&-
phase_done copy
if [ "$acct" != "$me" ]; then
    chown "$acct:" "$run" "$run/home" "$run/tmp" || die "chown failed"
    "${run_as[@]}" test -w "$pfx" ||
        die "$acct cannot reach $pfx: TMPDIR (${TMPDIR:-/tmp}) must be open to it"
fi

# Rewrites (or adds) one REG_DWORD in a registry file of a stopped prefix.
set_reg_dword() {
    local file=$1 key=$2 name=$3 value=$4
    # ENVIRON, not -v: awk -v would eat the doubled backslashes of the key.
    K=$key N=$name L=$(printf '"%s"=dword:%08x' "$name" "$value") awk '
        BEGIN { key = ENVIRON["K"]; name = ENVIRON["N"]; line = ENVIRON["L"] }
        pend && !/^#/ { print line; pend = 0; done = 1 }
        /^\[/ {
            insec = (index($0, key " ") == 1 || $0 == key)
            if (insec && !done) pend = 1
            print; next
        }
        insec && index($0, "\"" name "\"=") == 1 { next }
        { print }
        END { if (pend) { print line; done = 1 } ; if (!done) exit 3 }
    ' "$file" >"$file.new" && cat "$file.new" >"$file" && rm -f "$file.new"
}
if [ -n "${QV_DPI:-}" ]; then
    # Wine 8 reads the user's key, else the hardware profile's. Wine's own
    # HKCU\Software\Wine\Fonts copy stays as it is: a difference makes Wine
    # pick the bitmap fonts that go with the new density.
    if ! set_reg_dword "$pfx/user.reg" '[Control Panel\\Desktop]' LogPixels "$QV_DPI" ||
        ! set_reg_dword "$pfx/system.reg" \
            '[System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts]' \
            LogPixels "$QV_DPI"; then
        die "setting QV_DPI failed"
    fi
fi

export WINEPREFIX=$pfx
export DISPLAY=:$display
export HOME=$run/home
export USER=$acct
export LOGNAME=$acct
export WINEDEBUG=${QV_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
export QV_WINE=$WINE_LOADER
export WINEARCH=$arch
export QV_WINESERVER=$WINE_SERVER
export QV_WINE_RUN="${run_as[*]}"
export QV_WINE_ACCOUNT=$acct
export QV_APPDATA=$pfx/drive_c/users/$acct/AppData/Roaming
export QV_RUN_DIR=$run
# Debian's Wine makes its server folder under TMPDIR; here it goes with the run.
export TMPDIR=$run/tmp

# Wine sets up its desktop (explorer) with the prefix's first program, and a
# program that starts while that is under way, or while a second program
# starts the server, can find no display driver. So the run starts them
# itself, one at a time: the server, then a program that keeps the desktop
# for the whole run (cmd.exe reading a pipe that stays open until the run
# ends), then the ready probe, again until it makes a window.
"${run_as[@]}" "$WINE_SERVER" -p </dev/null >/dev/null 2>&1 {xlock}<&- || start_failed "wineserver does not start"
phase_done server
mkfifo "$run/keepalive" || die "mkfifo failed"
"${run_as[@]}" "$WINE_LOADER" cmd.exe /c more <"$run/keepalive" >/dev/null 2>&1 {xlock}<&- &
disown $!
exec {keepalive}>"$run/keepalive"
ready_deadline=$((${EPOCHREALTIME/./} + 60000000))
attempts=0
# A try that hangs is ended and counts as failed.
until timeout -k 5 30 "${run_as[@]}" "$WINE_LOADER" "$tpl/ready-probe.exe" </dev/null >>"$run/start.log" 2>&1 \
    {xlock}<&- {keepalive}>&-; do
    attempts=$((attempts + 1))
    [ "${EPOCHREALTIME/./}" -lt "$ready_deadline" ] ||
        { phase_done "ready probe ($attempts tries)"; start_failed "Wine does not make a window in $pfx within 60 s"; }
    sleep 0.1
done
phase_done "ready ($((attempts + 1)) tries)"

# Every process of this run and of its prefix: pid, parent, seconds running,
# command.
running_processes() {
    local wine
    mapfile -t wine < <(prefix_pids "$pfx")
    ps -eo pid=,ppid=,etimes=,args= | awk -v root=$$ -v wine=" ${wine[*]} " '
        $4 == "ps" || $4 == "awk" { next }  # this listing itself
        { parent[$1] = $2; line[$1] = $0; order[NR] = $1 }
        END {
            for (i = 1; i <= NR; i++) {
                if (!(i in order)) continue
                p = order[i]
                for (q = p; q != root && (q in parent) && q > 1; q = parent[q]) {}
                if (q == root || index(wine, " " p " ")) print line[p]
            }
        }'
}
overtime=
# shellcheck disable=SC2317  # called by the USR1 trap
on_overtime() {
    overtime=1
    echo "with-wine.sh: the command still runs after $QV_RUN_LIMIT s and is stopped; running (pid, seconds, command):" >&2
    running_processes >&2
    # The whole tree: a process left behind would keep the output open.
    # Parents first, so that none goes on to its next step (a shell to its
    # next command) when its child is stopped before it.
    # shellcheck disable=SC2046
    kill -TERM $(tree_of "$cpid") 2>/dev/null
}
tree_of() {
    local child
    echo "$1"
    for child in $(ps -o pid= --ppid "$1"); do tree_of "$child"; done
}
trap on_overtime USR1

# In the background so that a signal ends the wait at once; <&0 keeps
# stdin, which a background job would otherwise lose.
"$@" <&0 {xlock}<&- {keepalive}>&- &
cpid=$!
wpid=
if [ -n "${QV_RUN_LIMIT:-}" ]; then
    (sleep "$QV_RUN_LIMIT" && kill -USR1 $$) </dev/null >/dev/null 2>&1 {xlock}<&- {keepalive}>&- &
    wpid=$!
fi
# A signal (the watchdog's) ends a wait early: wait again until COMMAND ends.
while :; do
    wait "$cpid"
    rc=$?
    [ -z "$(proc_start "$cpid")" ] && break
done
cpid=
if [ -n "$wpid" ]; then
    pkill -P "$wpid" 2>/dev/null
    kill "$wpid" 2>/dev/null
fi
[ -n "$overtime" ] && rc=124
if [ "$rc" -ne 0 ] && [ -s "$run/xvfb.log" ]; then
    # What the X server said, for a run that failed.
    echo "with-wine.sh: Xvfb $DISPLAY said:" >&2
    tail -n 20 "$run/xvfb.log" >&2
fi
exit "$rc"
