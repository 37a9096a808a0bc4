#!/bin/bash
# Conditions go to check() as text and are evaluated there.
# shellcheck disable=SC2016,SC2034
# Usage: selftest.sh
#
# Checks that with-wine.sh, wine-template.sh and wine-emulator.sh isolate
# runs from each other and from the template, pass exit codes and output on,
# and leave no X server, Wine process or folder behind. Uses the template
# area of with-wine.sh ($QV_WINE_TEMPLATE or its default). As root it also
# checks the unprivileged account ($QV_WINE_USER, default qvwine). The kind
# of prefix is $QV_WINE_ARCH's (win64 or win32), as for with-wine.sh;
# QV_SELFTEST_KIND_ONLY=1 checks only what depends on it.
set -uo pipefail

here=$(dirname "$(realpath "$0")")
WITH_WINE=$here/with-wine.sh
EMULATOR=$here/wine-emulator.sh
TEMPLATE=$here/wine-template.sh
area=${QV_WINE_TEMPLATE:-/tmp/qv-wine-template-$(id -un)}
unset QV_DPI QV_SCREEN QV_KEEP_PREFIX
test_user=${QV_WINE_USER:-qvwine}
unset QV_WINE_USER
arch=${QV_WINE_ARCH:-win64}
case $arch in
win64) windows_cpu=AMD64 cross_gcc=x86_64-w64-mingw32-gcc ;;
win32) windows_cpu=x86 cross_gcc=i686-w64-mingw32-gcc ;;
esac

passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok   - $1"; }
bad() {
    failed=$((failed + 1))
    echo "FAIL - $1"
    if [ $# -gt 1 ]; then printf '       %s\n' "${@:2}"; fi
}
check() {  # check DESCRIPTION CONDITION [WHAT TO SHOW IF IT FAILS]; CONDITION is shell code
    if eval "$2"; then ok "$1"; else bad "$1" "not true: $2" "${@:3}"; fi
}

st=$(mktemp -d "${TMPDIR:-/tmp}/qv-selftest.XXXXXX")
trap 'rm -rf "$st"' EXIT

# A zombie has ended; only its parent has not collected it yet.
alive() {
    local s
    [ -n "$1" ] && read -r s 2>/dev/null </proc/"$1"/stat || return 1
    s=${s##*) }
    case ${s%% *} in Z | X) return 1 ;; *) return 0 ;; esac
}
procs_of_prefix() { grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null; }
# No X socket of display number $1 is left. A parallel test may take the
# number as soon as a run has ended, so this holds the number's lock (as
# with-wine.sh does while its Xvfb runs): then no run's server can have it.
x_socket_gone() {
    (flock -w 120 9 && [ ! -e "/tmp/.X11-unix/X$1" ]) 9<"/tmp/qv-wine-display-$1.lock"
}
val() { sed -n "s/^$1=//p" "$2"; }
# Paths, sizes, times, modes and owners of the template, plus the registry's
# bytes. Not link counts: parallel runs link system32 files.
snapshot() {
    (cd "$1" && find . -printf '%p %s %T@ %m %U\n' | sort && md5sum prefix/*.reg)
}

tpl=$("$TEMPLATE" "$area") || { bad "the template can be made"; echo "$passed passed, $failed failed"; exit 1; }
snapshot "$tpl" >"$st/tpl.before"

# --- run 1: writes into its prefix, opens a window, exits 3 -------------------
cat >"$st/run1.sh" <<'EOF'
out=$1
{
    echo "pfx=$WINEPREFIX"
    echo "run=$QV_RUN_DIR"
    echo "home=$HOME"
    echo "display=$DISPLAY"
    echo "appdata=$QV_APPDATA"
    # COMMAND and Xvfb are both children of with-wine.sh.
    echo "xpid=$(pgrep -P "$PPID" -x Xvfb)"
} >"$out/env1"
$QV_WINE_RUN "$QV_WINE" cmd /c echo hi </dev/null 2>&1 | tr -d '\r' >"$out/hi1"
$QV_WINE_RUN "$QV_WINE" cmd /c echo %PROCESSOR_ARCHITECTURE% </dev/null 2>&1 | tr -d '\r' >"$out/cpu1"
xdpyinfo >"$out/xdpyinfo1" 2>&1
echo marker >"$WINEPREFIX/drive_c/qv-marker.txt"
$QV_WINE_RUN "$QV_WINE" reg add 'HKCU\Software\QvSelftest' /v Marker /d 1 /f </dev/null >/dev/null 2>&1
# An orderly stop saves the registry; the run's cleanup would drop the key.
$QV_WINE_RUN "$QV_WINESERVER" -k
$QV_WINE_RUN "$QV_WINE" notepad </dev/null >/dev/null 2>&1 &
timeout 30 xdotool search --sync --name Notepad >"$out/notepadwin1" 2>/dev/null
for f in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
    p=${f#/proc/}
    p=${p%/environ}
    [ "$(cat /proc/$p/comm 2>/dev/null)" = wineserver64 ] && echo "wineserver=$p" >>"$out/env1"
done
echo "srv=$TMPDIR/$(cat "$WINEPREFIX/wineserver" 2>/dev/null)" >>"$out/env1"
readlink -f "$WINEPREFIX/drive_c/users/$QV_WINE_ACCOUNT/Desktop" >"$out/desktop1"
for f in tahoma.ttf tahomabd.ttf marlett.ttf; do
    cmp -s "/usr/share/wine/fonts/$f" "$WINEPREFIX/drive_c/windows/Fonts/$f" && echo "$f" >>"$out/fonts1"
done
exit 3
EOF
"$WITH_WINE" bash "$st/run1.sh" "$st"
rc=$?
check "exit code of COMMAND is passed on (3)" '[ "$rc" = 3 ]'
pfx1=$(val pfx "$st/env1")
run1=$(val run "$st/env1")
check "Wine runs in the copy (cmd /c echo hi)" '[ "$(cat "$st/hi1")" = hi ]'
check "the prefix is the kind asked for ($arch: $windows_cpu)" '[ "$(cat "$st/cpu1")" = "$windows_cpu" ]'
check "the run's display answers, with a 1024x768 screen" \
    'grep -q "dimensions: *1024x768 pixels" "$st/xdpyinfo1"'
check "a GUI program opens a window on the run's display" 'grep -q . "$st/notepadwin1"'
check "HOME is the run's own folder" '[ -n "$run1" ] && [ "$(val home "$st/env1")" = "$run1/home" ]'
check "the prefix's Desktop links to the run's HOME, not the template's" \
    '[ -n "$run1" ] && [ "$(cat "$st/desktop1")" = "$run1/home" ]'
check "QV_APPDATA is the prefix's AppData/Roaming" \
    '[ -n "$pfx1" ] && [ "$(val appdata "$st/env1")" = "$pfx1/drive_c/users/$(id -un)/AppData/Roaming" ]'
check "Tahoma, Tahoma Bold and Marlett are in the prefix's Fonts" \
    '[ "$(sort "$st/fonts1" 2>/dev/null | tr "\n" " ")" = "marlett.ttf tahoma.ttf tahomabd.ttf " ]'
check "the run's folder is deleted afterwards" '[ -n "$run1" ] && [ ! -e "$run1" ]'
srv=$(val srv "$st/env1")
check "Wine's server folder is in the run's folder and gone afterwards" \
    '[ -n "$run1" ] && [ "${srv#"$run1"/tmp/wine-}" != "$srv" ] && [ ! -e "$srv" ]'
wsp=$(val wineserver "$st/env1")
check "the run's wineserver ends with the run" '[ -n "$wsp" ] && ! alive "$wsp"'
xp1=$(val xpid "$st/env1")
check "the run's Xvfb ends with the run" '[ -n "$xp1" ] && ! alive "$xp1"'
d1=$(val display "$st/env1")
check "the run's X socket is removed" '[ -n "$d1" ] && x_socket_gone "${d1#:}"'
check "no process of the run's prefix is left (notepad, services, ...)" \
    '[ -n "$pfx1" ] && [ -z "$(procs_of_prefix "$pfx1")" ]'

# --- run 2: must not see run 1 ----------------------------------------------------
cat >"$st/run2.sh" <<'EOF'
out=$1
echo "pfx=$WINEPREFIX" >"$out/env2"
[ -e "$WINEPREFIX/drive_c/qv-marker.txt" ] && echo seen >"$out/marker2"
$QV_WINE_RUN "$QV_WINE" reg query 'HKCU\Software\QvSelftest' /v Marker </dev/null >/dev/null 2>&1 \
    && echo seen >"$out/reg2"
# Proves the query itself works, so its failure above means "absent".
$QV_WINE_RUN "$QV_WINE" reg query 'HKCU\Control Panel\Desktop' </dev/null >/dev/null 2>&1 \
    && echo works >"$out/regworks2"
exit 0
EOF
"$WITH_WINE" bash "$st/run2.sh" "$st"
rc=$?
check "a second run exits 0" '[ "$rc" = 0 ]'
check "a second run gets another prefix" '[ -n "$(val pfx "$st/env2")" ] && [ "$(val pfx "$st/env2")" != "$pfx1" ]'
check "a second run does not see a file the first wrote into drive_c" '[ ! -e "$st/marker2" ]'
check "a second run does not see a registry key the first added" \
    '[ -e "$st/regworks2" ] && [ ! -e "$st/reg2" ]'
snapshot "$tpl" >"$st/tpl.after"
if cmp -s "$st/tpl.before" "$st/tpl.after"; then
    ok "the template is unchanged after runs"
else
    bad "the template is unchanged after runs" "$(diff "$st/tpl.before" "$st/tpl.after" | head -5)"
fi

# --- wine-emulator.sh ---------------------------------------------------------------
"$EMULATOR" cmd /c "echo one& echo two& echo oops 1>&2& exit 7" >"$st/emu.out" 2>"$st/emu.err"
rc=$?
check "emulator passes the exe's exit code (7)" '[ "$rc" = 7 ]'
check "emulator prints the exe's stdout without CRs" 'cmp -s "$st/emu.out" <(printf "one\ntwo\n")'
check "emulator prints the exe's stderr on stderr" 'grep -qx "oops *" "$st/emu.err"'

# --- screen density -------------------------------------------------------------------
if command -v "$cross_gcc" >/dev/null; then
    "$cross_gcc" -O2 -o "$st/dpi-probe.exe" "$here/dpi-probe.c" -lgdi32
    out=$("$EMULATOR" "$st/dpi-probe.exe")
    check "density is 96 without QV_DPI" '[ "$out" = dpi=96 ]'
    out=$(QV_DPI=144 "$EMULATOR" "$st/dpi-probe.exe")
    check "QV_DPI=144 gives programs 144 dots per inch" '[ "$out" = dpi=144 ]'
else
    echo "skip - density (no $cross_gcc)"
fi

# --- the rest is the harness's own logic, the same for both kinds of prefix ---------
# QV_SELFTEST_KIND_ONLY=1 leaves it to the other lane: under an emulator each
# run here costs several times what it costs there.
if [ "${QV_SELFTEST_KIND_ONLY:-}" = 1 ]; then
    echo "skip - the harness's own logic and making a template: checked in the other lane (QV_SELFTEST_KIND_ONLY=1)"
    echo "$passed passed, $failed failed"
    [ "$failed" = 0 ]
    exit
fi

# --- the template's lock ------------------------------------------------------------
# A rebuild holds it exclusively: a run then waits for it (its flock shows
# among the run's processes) and copies nothing meanwhile, then goes on.
exec {held}<"$tpl.lock"
flock -x "$held"
"$WITH_WINE" sh -c 'echo "$WINEPREFIX" >"$1/lockrun"' sh "$st" {held}<&- &
lpid=$!
waiting_for_lock() { pgrep -P "$lpid" -f '^flock -s' >/dev/null; }
for _ in $(seq 600); do waiting_for_lock && break; sleep 0.05; done
check "a run waits for the template's lock while a rebuild holds it" 'waiting_for_lock'
lrun=$(grep -l "^$lpid " "${TMPDIR:-/tmp}"/qv-wine.??????/owner 2>/dev/null | head -1)
check "it has copied nothing meanwhile" '[ -n "$lrun" ] && [ ! -e "$(dirname "$lrun")/prefix/drive_c" ]'
exec {held}<&-
wait "$lpid"
rc=$?
check "it goes on once the lock is free" '[ "$rc" = 0 ] && [ -s "$st/lockrun" ]'

# --- settings, stdin, signals -----------------------------------------------------
out=$(QV_SCREEN=800x600x24 "$WITH_WINE" xwininfo -root 2>&1)
check "QV_SCREEN sets the screen size" 'grep -q "geometry 800x600+0+0" <<<"$out"'
out=$(echo through | "$WITH_WINE" cat)
check "stdin reaches COMMAND" '[ "$out" = through ]'
out=$("$WITH_WINE" -- echo '--' 2>&1)
check "'--' before COMMAND is taken away, later ones are kept" '[ "$out" = -- ]'
"$WITH_WINE" sh -c 'kill -TERM $$'
rc=$?
check "COMMAND killed by a signal gives 128+signal" '[ "$rc" = 143 ]'
# A background job of a script starts with SIGINT ignored; undo that.
env --default-signal=INT "$WITH_WINE" sh -c 'touch "$1/int.ready"; sleep 60' sh "$st" &
wpid=$!
for _ in $(seq 300); do [ -e "$st/int.ready" ] && break; sleep 0.1; done
kill -INT "$wpid"
wait "$wpid"
rc=$?
check "with-wine.sh stopped by SIGINT exits 130" '[ "$rc" = 130 ]'

# A command that hangs: the run stops it at QV_RUN_LIMIT and names what was
# still running: the command's own processes and the prefix's (its server
# runs from before the command starts until the run ends).
out=$(QV_RUN_LIMIT=5 "$WITH_WINE" sh -c 'sleep 600; echo ended' 2>&1)
rc=$?
check "QV_RUN_LIMIT stops a command that runs too long, with exit code 124" '[ "$rc" = 124 ]'
check "QV_RUN_LIMIT names what was still running, the prefix's programs too" \
    'grep -q "still runs after 5 s" <<<"$out" && grep -q "sleep 600" <<<"$out" &&
     grep -q "wineserver" <<<"$out" && ! grep -qx ended <<<"$out"' "output: $out"

QV_KEEP_PREFIX=1 "$WITH_WINE" sh -c 'echo "$QV_RUN_DIR" >"$1/kept"' sh "$st" 2>/dev/null
kept=$(cat "$st/kept")
"$WITH_WINE" true
check "QV_KEEP_PREFIX=1 keeps the run's prefix, also past later runs" \
    '[ -n "$kept" ] && [ -d "$kept/prefix/drive_c" ]'
case $kept in "${TMPDIR:-/tmp}"/qv-wine.??????) rm -rf "$kept" ;; esac

# signal_when_ready SIGNAL SCRIPT READY_FILE: runs SCRIPT (given $st) through
# with-wine.sh and sends SIGNAL to with-wine.sh once SCRIPT has made
# READY_FILE; sets rc to with-wine.sh's exit code.
signal_when_ready() {
    local wpid
    "$WITH_WINE" bash "$2" "$st" &
    wpid=$!
    for _ in $(seq 300); do [ -e "$3" ] && break; sleep 0.1; done
    kill -"$1" "$wpid"
    wait "$wpid" 2>/dev/null
    rc=$?
}

cat >"$st/term.sh" <<'EOF'
echo "pfx=$WINEPREFIX" >"$1/envt"
echo "xpid=$(pgrep -P "$PPID" -x Xvfb)" >>"$1/envt"
$QV_WINE_RUN "$QV_WINE" notepad </dev/null >/dev/null 2>&1 &
timeout 30 xdotool search --sync --name Notepad >/dev/null 2>&1
touch "$1/term.ready"
sleep 60
EOF
signal_when_ready TERM "$st/term.sh" "$st/term.ready"
check "with-wine.sh stopped by SIGTERM exits 143" '[ "$rc" = 143 ]'
tpfx=$(val pfx "$st/envt")
xpt=$(val xpid "$st/envt")
check "after SIGTERM no process of the prefix is left" '[ -n "$tpfx" ] && [ -z "$(procs_of_prefix "$tpfx")" ]'
check "after SIGTERM the Xvfb has ended" '[ -n "$xpt" ] && ! alive "$xpt"'
check "after SIGTERM the run's folder is deleted" '[ -n "$tpfx" ] && [ ! -e "$tpfx" ]'

# Processes of the prefix that start others while the run ends (a launcher,
# Wine's services) are scanned for again until none is left.
cat >"$st/spawn.sh" <<'EOF'
echo "pfx=$WINEPREFIX" >"$1/envs"
touch "$1/spawn.ready"
for _ in $(seq 1000); do sleep 300 & done
wait
EOF
signal_when_ready TERM "$st/spawn.sh" "$st/spawn.ready"
spfx=$(val pfx "$st/envs")
check "processes started while the run ends are not left behind" \
    '[ -n "$spfx" ] && [ -z "$(procs_of_prefix "$spfx")" ]'
[ -n "$spfx" ] && kill_left=$(procs_of_prefix "$spfx" | sed 's|^/proc/||; s|/environ$||') &&
    [ -n "$kill_left" ] && kill -KILL $kill_left 2>/dev/null

# A killed with-wine.sh (ctest's timeout sends SIGKILL) leaves its folder,
# Xvfb and Wine behind; the next run must clear them.
rm -f "$st/term.ready"
signal_when_ready KILL "$st/term.sh" "$st/term.ready"
kpfx=$(val pfx "$st/envt")
xpk=$(val xpid "$st/envt")
check "after SIGKILL the run's Xvfb and Wine are still there (so the next check means something)" \
    '[ -n "$kpfx" ] && alive "$xpk" && [ -n "$(procs_of_prefix "$kpfx")" ]'
"$WITH_WINE" true
check "the next run clears a SIGKILLed run's processes" '[ -n "$kpfx" ] && [ -z "$(procs_of_prefix "$kpfx")" ]'
check "the next run stops a SIGKILLed run's Xvfb" '[ -n "$xpk" ] && ! alive "$xpk"'
check "the next run deletes a SIGKILLed run's folder" '[ -n "$kpfx" ] && [ ! -e "${kpfx%/prefix}" ]'

# --- two runs at once ---------------------------------------------------------------
cat >"$st/par.sh" <<'EOF'
out=$1 me=$2 other=$3
echo "pfx=$WINEPREFIX" >"$out/par$me"
echo "display=$DISPLAY" >>"$out/par$me"
touch "$out/par$me.ready"
# Meet the other run, so both are surely alive at once.
for _ in $(seq 300); do [ -e "$out/par$other.ready" ] && break; sleep 0.1; done
[ -e "$out/par$other.ready" ] || exit 9
xdpyinfo >/dev/null 2>&1 || exit 8
r=$($QV_WINE_RUN "$QV_WINE" cmd /c echo hi </dev/null 2>&1 | tr -d '\r')
[ "$r" = hi ]
EOF
"$WITH_WINE" bash "$st/par.sh" "$st" a b &
pa=$!
# The second starts once the first is up, so its sweep for stale runs meets
# a live one.
for _ in $(seq 300); do [ -e "$st/para.ready" ] && break; sleep 0.1; done
"$WITH_WINE" bash "$st/par.sh" "$st" b a &
pb=$!
wait "$pa"
ra=$?
wait "$pb"
rb=$?
check "two runs at once both succeed" '[ "$ra" = 0 ] && [ "$rb" = 0 ]'
check "two runs at once get different displays" \
    '[ -n "$(val display "$st/para")" ] && [ "$(val display "$st/para")" != "$(val display "$st/parb")" ]'
check "two runs at once get different prefixes" \
    '[ -n "$(val pfx "$st/para")" ] && [ "$(val pfx "$st/para")" != "$(val pfx "$st/parb")" ]'

# --- making the template: once, under concurrency --------------------------------------
# The maker is one script for both kinds of prefix.
fresh=$st/fresh-area
"$TEMPLATE" "$fresh" >"$st/t1" 2>&1 &
t1=$!
"$TEMPLATE" "$fresh" >"$st/t2" 2>&1 &
t2=$!
"$TEMPLATE" "$fresh" >"$st/t3" 2>&1
r3=$?
wait "$t1"
r1=$?
wait "$t2"
r2=$?
ftpl=$fresh/$(id -un)-$arch
check "three template makers at once all succeed" '[ "$r1$r2$r3" = 000 ]'
check "they all name the same template" \
    '[ "$(cat "$st/t1")" = "$ftpl" ] && [ "$(cat "$st/t2")" = "$ftpl" ] && [ "$(cat "$st/t3")" = "$ftpl" ]'
check "the prefix was made once" '[ "$(grep -c "made in" "$fresh/builds.log" 2>/dev/null)" = 1 ]'
ino=$(stat -c %i "$ftpl/prefix" 2>/dev/null)
"$TEMPLATE" "$fresh" >/dev/null
check "a made template is reused, not remade" '[ -n "$ino" ] && [ "$(stat -c %i "$ftpl/prefix")" = "$ino" ]'
check "the template keeps no wineserver file" '[ -d "$ftpl/prefix" ] && [ ! -e "$ftpl/prefix/wineserver" ]'
check "the template has no absolute links into its own folder" \
    '[ -d "$ftpl/prefix" ] && [ -z "$(find "$ftpl/prefix" -type l -lname "$fresh*")" ]'
rm -rf "$fresh"

# --- unprivileged account -----------------------------------------------------------
if [ "$(id -u)" = 0 ]; then
    cat >"$st/user.sh" <<'EOF'
out=$1
echo "pfx=$WINEPREFIX" >"$out/envu"
$QV_WINE_RUN "$QV_WINE" cmd /c echo %USERNAME% </dev/null 2>&1 | tr -d '\r' >"$out/uname"
printf keep >"$QV_APPDATA/ro.txt"
chmod 444 "$QV_APPDATA/ro.txt"
chown "$QV_WINE_ACCOUNT:" "$QV_APPDATA/ro.txt"
$QV_WINE_RUN "$QV_WINE" cmd /c "echo changed> %APPDATA%\\ro.txt" </dev/null >/dev/null 2>&1
cat "$QV_APPDATA/ro.txt" >"$out/ro"
$QV_WINE_RUN "$QV_WINE" cmd /c "echo new> %APPDATA%\\new.txt" </dev/null >/dev/null 2>&1
stat -c %U "$QV_APPDATA/new.txt" >"$out/owner" 2>&1
EOF
    QV_WINE_USER=$test_user "$WITH_WINE" bash "$st/user.sh" "$st"
    rc=$?
    check "QV_WINE_USER: the run succeeds" '[ "$rc" = 0 ]'
    check "QV_WINE_USER: Windows programs run as $test_user" '[ "$(cat "$st/uname")" = "$test_user" ]'
    check "QV_WINE_USER: files Wine makes belong to $test_user" '[ "$(cat "$st/owner")" = "$test_user" ]'
    check "QV_WINE_USER: a read-only file is not overwritten" '[ "$(cat "$st/ro")" = keep ]'
    upfx=$(val pfx "$st/envu")
    check "QV_WINE_USER: the prefix is cleaned up" \
        '[ -n "$upfx" ] && [ ! -e "$upfx" ] && [ -z "$(procs_of_prefix "$upfx")" ]'
    # Wine as the account needs a TMPDIR it may write to; the caller's may
    # be root's alone.
    utmp=$(mktemp -d /tmp/qv-selftest-tmp.XXXXXX)
    chmod 755 "$utmp"
    out=$(TMPDIR=$utmp QV_WINE_USER=$test_user "$WITH_WINE" sh -c \
        '$QV_WINE_RUN "$QV_WINE" cmd /c echo hi </dev/null 2>&1' | tr -d '\r')
    check "QV_WINE_USER: Wine runs with a TMPDIR the account may not write to" '[ "$out" = hi ]'
    out=$(TMPDIR=$st QV_WINE_USER=$test_user "$WITH_WINE" true 2>&1)
    rc=$?
    check "QV_WINE_USER: a TMPDIR closed to the account is refused clearly" \
        '[ "$rc" = 125 ] && grep -q "cannot reach" <<<"$out"'
    rm -rf "$utmp"

    # A test's own mounts in the run's folder: removed, and a bind mount is
    # not deleted through.
    mkdir -p "$st/bound"
    echo precious >"$st/bound/file"
    cat >"$st/mount.sh" <<'EOF'
mkdir "$QV_RUN_DIR/full" "$QV_RUN_DIR/bind"
mount -t tmpfs -o size=64k tmpfs "$QV_RUN_DIR/full"
mount --bind "$1/bound" "$QV_RUN_DIR/bind"
echo "run=$QV_RUN_DIR" >"$1/envm"
EOF
    "$WITH_WINE" bash "$st/mount.sh" "$st"
    mrun=$(val run "$st/envm")
    check "mounts a test made in the run's folder are undone" \
        '[ -n "$mrun" ] && ! grep -qF " $mrun/" /proc/self/mounts'
    check "the run's folder is deleted even with mounts in it" '[ -n "$mrun" ] && [ ! -e "$mrun" ]'
    check "files behind a bind mount in the run's folder are not deleted" \
        '[ "$(cat "$st/bound/file" 2>/dev/null)" = precious ]'

    # The stage: what the account reads, without opening the caller's
    # folders to it; a folder at the stage's place that is not the caller's
    # own is refused, not reused.
    STAGE=$here/stage.sh
    mkdir -m 700 "$st/closed"
    echo staged >"$st/closed/item"
    chmod 600 "$st/closed/item"
    stage=$st-stage
    "$STAGE" "$stage" "$st/closed/item" >/dev/null
    check "stage: the account reads a staged copy of a file it cannot reach" \
        '[ "$(/usr/sbin/runuser -u "$test_user" -- cat "$stage/item" 2>/dev/null)" = staged ]'
    check "stage: the caller's folder keeps its mode" '[ "$(stat -c %a "$st/closed")" = 700 ]'
    check "stage: the account cannot change the stage" \
        '! /usr/sbin/runuser -u "$test_user" -- touch "$stage/new" 2>/dev/null'
    # Staging again while tests read the stage: the same files leave it as
    # it is; new files go to a new copy, and the one being read stays whole.
    first=$(realpath "$stage")
    "$STAGE" "$stage" "$st/closed/item" >/dev/null
    check "stage: the same files again leave the stage as it is" '[ "$(realpath "$stage")" = "$first" ]'
    echo changed >"$st/closed/item"
    "$STAGE" "$stage" "$st/closed/item" >/dev/null
    check "stage: new files go to a new copy" \
        '[ "$(realpath "$stage")" != "$first" ] && [ "$(cat "$stage/item")" = changed ]'
    check "stage: the copy a test was reading keeps its files" '[ "$(cat "$first/item")" = staged ]'
    rm -rf "$stage" "$stage".??????
    ln -s "$st/closed" "$stage"
    check "stage: a link at the stage's place is refused" '! "$STAGE" "$stage" "$st/closed/item" 2>/dev/null'
    rm -f "$stage"
    mkdir "$stage"
    chown "$test_user" "$stage"
    check "stage: a folder of another account's is refused" '! "$STAGE" "$stage" "$st/closed/item" 2>/dev/null'
    rm -rf "$stage" "$stage".??????
    out=$(cd "$st/closed" && QV_WINE_USER=$test_user "$WITH_WINE" sh -c \
        '$QV_WINE_RUN "$QV_WINE" cmd /c echo hi </dev/null 2>&1' | tr -d '\r')
    check "QV_WINE_USER: Wine runs from a working folder closed to the account" '[ "$out" = hi ]'
else
    echo "skip - unprivileged account (needs root)"
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
