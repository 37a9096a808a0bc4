# Shared helpers of the end-to-end scripts. Sourced by a script that
# with-wine.sh runs, so WINEPREFIX, DISPLAY, QV_WINE, QV_WINE_RUN, QV_APPDATA,
# QV_RUN_DIR and QV_WINE_ACCOUNT are set; CMake adds:
#   QV_INSTALLER  the installer exe        QV_PROBE  tests/e2e probe.exe
#   QV_PACK       payload/pack             QV_ARTIFACTS  this test's folder
# Results go to stdout as "ok - ..." / "FAIL - ..."; finish() ends the script
# with 0 only when every check passed.
set -uo pipefail

: "${QV_INSTALLER:?}" "${QV_PROBE:?}" "${QV_PACK:?}" "${QV_ARTIFACTS:?}" "${QV_RUN_DIR:?}"

ART=$QV_ARTIFACTS
rm -rf "$ART"
mkdir -p "$ART"
SCRATCH=$QV_RUN_DIR/e2e
mkdir -p "$SCRATCH"

CAPTION="Quorvel Brimlet Pack"
QUORVEL=$QV_APPDATA/Quorvel
SKINS=$QUORVEL/skins
SOUNDS=$QUORVEL/sounds
# The window's place on a 1024x768 screen and where its controls are drawn,
# in window coordinates.
FORM_RECT=332,204,692,564
GLYPH_X=180
GLYPH_Y=47

# Manifest lines in order, without their CR LF.
mapfile -t LINES < <(tr -d '\r' <"$QV_PACK/CONTENTS.txt" | sed '/^$/d')

. "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
installer_pid=

finish() {
    stop_installer
    cp "$SCRATCH"/*.log "$ART"/ 2>/dev/null
    report "; artifacts in $ART"
}

now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }

# pause SECONDS: the polls' short pause without a process of its own (a
# sleep started fifty times a second costs a fifth of a core): read waits on
# a pipe that only this shell could write to.
exec {PAUSE_FD}<> <(:)
pause() { read -r -t "$1" -u "$PAUSE_FD" _ || :; }

# Runs probe.exe as the Wine account. Output goes through a file: Wine's
# background processes would keep a pipe open long after the probe ends.
# Prints the probe's stdout without CRs; its stderr goes to probe.log, and
# so does the exit code of a probe that failed, which Wine may leave unsaid.
probe() {
    local out=$SCRATCH/probe.out rc
    $QV_WINE_RUN "$QV_WINE" "$QV_PROBE" "$@" </dev/null >"$out" 2>>"$SCRATCH/probe.log"
    rc=$?
    [ $rc -eq 0 ] || echo "probe $*: exit $rc" >>"$SCRATCH/probe.log"
    tr -d '\r' <"$out"
    return $rc
}

# The probe's answer when it waited the whole time and nothing came.
NOTHING_CAME=3

# check_nothing_came DESCRIPTION PROBE_ARGS...: passes only when a probe wait
# answers that nothing came; what came, or a probe that failed, fails it.
check_nothing_came() {
    local what=$1 out rc
    shift
    out=$(probe "$@")
    rc=$?
    case $rc in
    "$NOTHING_CAME") ok "$what" ;;
    0) bad "$what" "came:" "$out" ;;
    *) bad "$what" "the probe failed (exit $rc): probe $*" ;;
    esac
}

# visible_windows CLASS: the probe's rows of the visible top-level windows of
# CLASS ("#32770": message boxes); fails when the probe fails.
visible_windows() {
    local out
    out=$(probe windows) || return
    awk -F'\t' -v c="$1" '$1 == c && $5 == 1' <<<"$out"
}

# The files Wine runs as the unprivileged account must belong to it.
give_to_account() {
    [ -n "$QV_WINE_RUN" ] && chown -R "$QV_WINE_ACCOUNT:" "$@"
    return 0
}

# Makes Quorvel, skins and sounds as a user who ran the companion would have
# them, each page with text that marks it as made by the test.
make_install_folders() {
    mkdir -p "$SKINS" "$SOUNDS"
    echo "<html>skins listed by the test</html>" >"$SKINS/skinlist.html"
    echo "<html>sounds listed by the test</html>" >"$SOUNDS/sounds.html"
    give_to_account "$QUORVEL"
}

# set_target VAR N: sets VAR to the target of manifest line N (0-based), as a
# unix path. No subshell: the waits ask for every line's file many times a
# second, and a fork per line kept a core busy for the whole wait.
set_target() {
    case ${LINES[$2]} in
    *.mp3) printf -v "$1" '%s' "$SOUNDS/${LINES[$2]}" ;;
    *) printf -v "$1" '%s' "$SKINS/${LINES[$2]}" ;;
    esac
}
target_of() {
    local target
    set_target target "$1"
    echo "$target"
}
# The same file as Windows names it under C:\users\<account>\AppData\Roaming.
windows_target_of() {
    local folder=skins
    case ${LINES[$1]} in *.mp3) folder=sounds ;; esac
    echo "C:\\users\\$QV_WINE_ACCOUNT\\AppData\\Roaming\\Quorvel\\$folder\\${LINES[$1]}"
}

# count_installed VAR: sets VAR to how many of the manifest's lines have
# their file in place (no subshell: polled).
count_installed() {
    local i count=0 path
    for ((i = 0; i < ${#LINES[@]}; i++)); do
        set_target path "$i"
        [ -f "$path" ] && count=$((count + 1))
    done
    printf -v "$1" '%s' "$count"
}
installed_count() {
    local installed
    count_installed installed
    echo "$installed"
}

# start_installer [ARGS...]: starts the installer in the background; its pid
# is the Wine process (or runuser around it) and ends when the program ends.
# INSTALLER_STARTED_MS is taken just before, so the process starts after it.
start_installer() {
    INSTALLER_STARTED_MS=$(now_ms)
    $QV_WINE_RUN "$QV_WINE" "$QV_INSTALLER" "$@" </dev/null >"$SCRATCH/installer.log" 2>&1 &
    installer_pid=$!
}

# A zombie has ended; only the shell has not collected it yet.
installer_alive() {
    local s
    [ -n "$installer_pid" ] && read -r s 2>/dev/null </proc/"$installer_pid"/stat || return 1
    s=${s##*) }
    case ${s%% *} in Z | X) return 1 ;; *) return 0 ;; esac
}

# wait_installer_gone SECONDS: true when the program ended in time; sets
# INSTALLER_RC to its exit code.
wait_installer_gone() {
    local deadline=$((${EPOCHREALTIME/./} + $1 * 1000000))
    while installer_alive; do
        ((${EPOCHREALTIME/./} < deadline)) || return 1
        pause 0.05
    done
    wait "$installer_pid" 2>/dev/null
    INSTALLER_RC=$?
    installer_pid=
    return 0
}

stop_installer() {
    if [ -n "$installer_pid" ]; then
        kill "$installer_pid" 2>/dev/null
        wait "$installer_pid" 2>/dev/null
        installer_pid=
    fi
}

# wait_end_watching SECONDS: waits for the program's end (INSTALLER_RC),
# noting in SHOWN any window or box of its that shows, and a look that
# failed ("unseen": then nothing can be said).
SHOWN=
wait_end_watching() {
    local deadline=$(($(now_ms) + $1 * 1000)) windows
    while installer_alive; do
        if windows=$(probe windows); then
            awk -F'\t' '$1 == "TForm1" && $5 == 1' <<<"$windows" | grep -q . && SHOWN+=" window"
            awk -F'\t' '$1 == "#32770" && $5 == 1' <<<"$windows" | grep -q . && SHOWN+=" box"
        else
            SHOWN+=" unseen"
        fi
        [ "$(now_ms)" -ge "$deadline" ] && return 1
    done
    wait_installer_gone 5
}
# wait_until SECONDS COMMAND...: polls COMMAND every 20 ms. The deadline is
# in microseconds, read without a subshell.
wait_until() {
    local deadline=$((${EPOCHREALTIME/./} + $1 * 1000000))
    shift
    until "$@"; do
        ((${EPOCHREALTIME/./} < deadline)) || return 1
        pause 0.02
    done
}

# The installer's window as X sees it (mapped = shown).
form_shown() { xdotool search --onlyvisible --name '^Form1$' >/dev/null 2>&1; }

# wait_form SECONDS: waits until the window shows and Windows lists it.
wait_form() {
    wait_until "$1" form_shown || return 1
    probe wait-window TForm1 "$1" >/dev/null
}

count_at_least() {
    local installed
    count_installed installed
    [ "$installed" -ge "$1" ]
}

# Every file there and both pages gone (pages the test did not make count as
# gone).
run_done() { count_at_least ${#LINES[@]} && [ ! -e "$SKINS/skinlist.html" ] && [ ! -e "$SOUNDS/sounds.html" ]; }
# wait_run_done SECONDS: waits for run_done and then for the window's
# finished view (the progress bar hidden), which the run shows after it has
# closed its last file and deleted the pages.
wait_run_done() {
    wait_until "$1" run_done && probe wait-hidden TForm1 msctls_progress32 "$1" >/dev/null
}

# "left top" of the TForm1 window, from the probe's list.
form_origin() {
    probe windows | awk -F'\t' '$1 == "TForm1" { split($4, r, ","); print r[1], r[2]; exit }'
}

screenshot() { import -window root "$ART/$1.png"; }
# box_screenshot NAME: a screenshot once the installer's message box is
# painted (a box shown a moment ago may not be yet); fails when it is not
# within 10 s, and then takes the screenshot all the same.
box_screenshot() {
    local rc=0
    probe box-painted "$CAPTION" 10 >/dev/null || rc=$?
    screenshot "$1"
    return $rc
}

# count_pixels IMAGE X Y W H dark|light: pixels of the rectangle (screen
# coordinates) that are dark (grey level below 30%: text) or light (above
# 95%: the progress bar's white trough).
count_pixels() {
    local image=$1 x=$2 y=$3 w=$4 h=$5 kind=$6
    case $kind in
    dark) /usr/bin/convert "$image" -crop "${w}x${h}+${x}+${y}" +repage -colorspace gray \
        -threshold 30% -format '%[fx:round((1-mean)*w*h)]' info: ;;
    light) /usr/bin/convert "$image" -crop "${w}x${h}+${x}+${y}" +repage -colorspace gray \
        -threshold 95% -format '%[fx:round(mean*w*h)]' info: ;;
    esac
}

# Window-relative rectangles "x y w h" of the controls the two views differ in.
FINISHED_ROW="65 155 229 14"    # "Skins and Sound Effects are now ready for use!"
BAR="65 174 229 17"             # the progress bar
COUNTER="300 174 21 13"         # the file counter
STATUS_SIDES=("101 136 40 13" "215 136 39 13")  # beyond "Finished!" on both sides
STATUS_MIDDLE="141 136 74 13"
EVERY_USER="84 174 173 13"      # "(This file must be run once per user)"
# pixels IMAGE "x y w h" dark|light: count_pixels in the window whose
# top-left corner is at $left $top.
pixels() {
    local x y w h
    read -r x y w h <<<"$2"
    count_pixels "$1" $((left + x)) $((top + y)) "$w" "$h" "$3"
}
# finished_view_in IMAGE: the window at $left $top shows its finished view:
# the ready line, "Finished!" in the middle, the per-user note, no progress
# bar or counter.
finished_view_in() {
    [ "$(pixels "$1" "$FINISHED_ROW" dark)" -gt 200 ] &&
        [ "$(pixels "$1" "$BAR" light)" -eq 0 ] &&
        [ "$(pixels "$1" "$COUNTER" dark)" -eq 0 ] &&
        [ "$(pixels "$1" "${STATUS_SIDES[0]}" dark)" -eq 0 ] &&
        [ "$(pixels "$1" "${STATUS_SIDES[1]}" dark)" -eq 0 ] &&
        [ "$(pixels "$1" "$STATUS_MIDDLE" dark)" -gt 40 ] &&
        [ "$(pixels "$1" "$EVERY_USER" dark)" -gt 150 ]
}

# Colour of one pixel as "r,g,b" (0-255).
pixel_at() {
    /usr/bin/convert "$1" -crop "1x1+$2+$3" +repage -depth 8 -format '%[fx:round(255*r)],%[fx:round(255*g)],%[fx:round(255*b)]' info:
}

# Modification times (ns) of everything under a folder, for before/after
# comparisons.
mtimes() { (cd "$1" && find . -printf '%p %T@ %s\n' | sort); }

# cmp_installed FIRST LAST: every line from FIRST to LAST is installed and
# byte-identical to the pack's file; reports each difference.
cmp_installed() {
    local i target missing=()
    for ((i = $1; i <= $2; i++)); do
        set_target target "$i"
        cmp -s "$QV_PACK/${LINES[$i]}" "$target" || missing+=("${LINES[$i]}")
    done
    [ ${#missing[@]} -eq 0 ] || { printf '       differs or missing: %s\n' "${missing[@]}"; return 1; }
}

# absent_from FIRST: no line from FIRST on has a file.
absent_from() {
    local i present=() target
    for ((i = $1; i < ${#LINES[@]}; i++)); do
        set_target target "$i"
        [ -e "$target" ] && present+=("${LINES[$i]}")
    done
    [ ${#present[@]} -eq 0 ] || { printf '       present: %s\n' "${present[@]}"; return 1; }
}

# A message box with the installer's caption is on the screen.
box_shown() { [ -n "$(probe windows | awk -F'\t' -v c="$CAPTION" '$1 == "#32770" && $2 == c && $5 == 1')" ]; }

# read_box SECONDS: reads and dismisses the installer's message box; sets
# BOX_TEXT, BOX_OWNER, BOX_OWNER_ENABLED, BOX_ICON, BOX_BUTTONS, BOX_CLOSED.
read_box() {
    local out
    BOX_TEXT= BOX_OWNER= BOX_OWNER_ENABLED= BOX_ICON= BOX_BUTTONS= BOX_CLOSED=
    out=$(probe read-box "$CAPTION" "$1") || return 1
    printf '%s\n' "$out" >>"$ART/boxes.txt"
    BOX_TEXT=$(sed -n 's/^text=//p' <<<"$out")
    BOX_OWNER=$(sed -n 's/^owner=//p' <<<"$out")
    BOX_OWNER_ENABLED=$(sed -n 's/^owner-enabled=//p' <<<"$out")
    BOX_ICON=$(sed -n 's/^icon=//p' <<<"$out")
    BOX_BUTTONS=$(sed -n 's/^buttons=//p' <<<"$out")
    BOX_CLOSED=$(sed -n 's/^closed=//p' <<<"$out")
}

# Clicks the close glyph of the window at "left top".
click_glyph() {
    xdotool mousemove $(($1 + GLYPH_X)) $(($2 + GLYPH_Y)) click 1
}

# check_stopped_with_box TEXT CODE: a program that stops on an error shows
# the standard error box (TEXT, the error icon, OK) while its process waits;
# OK ends it with exit code CODE.
check_stopped_with_box() {
    check "the process waits while the box shows" installer_alive
    read_box 30 || fatal "the box can be read and closed"
    check_eq "the box's text" "$1" "$BOX_TEXT"
    check_eq "the box's icon" error "$BOX_ICON"
    check_eq "the box's buttons" OK "$BOX_BUTTONS"
    check_eq "the box closes with OK" 1 "$BOX_CLOSED"
    wait_installer_gone 60 || fatal "the process ends once the box is closed"
    check_eq "the exit code" "$2" "$INSTALLER_RC"
}
