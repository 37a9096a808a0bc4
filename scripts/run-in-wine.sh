#!/usr/bin/env bash
# Usage (inside tests/harness/wine.py's run): run-in-wine.sh [--copy] EXE
#
# Inside a fresh Wine prefix and display: starts the installer, photographs
# it (the screen, and the window alone: window-installing.png and
# window-finished.png, the README's pictures in docs/), lists what it
# installed, then closes it with its close glyph. Fails,
# saying which, when a step does not come to pass or the installer does not
# end with exit code 0; a wait ends at once when what it waits for can no
# longer come (the installer has ended, or shows its finished view with too
# few files).
#
# Wine runs as its own account, which must be able to read EXE: one it
# cannot read fails at once, saying why. --copy runs a copy of EXE in the
# run's folder instead, for an EXE in a checkout closed to that account (one
# in a home folder of mode 0700, say).
set -euo pipefail
installer=
fail() {
  echo "run: $*" >&2
  [ -z "$installer" ] || kill "$installer" 2>/dev/null || true
  exit 1
}
[ $# -eq 1 ] || { [ $# -eq 2 ] && [ "$1" = --copy ]; } || { echo "usage: run-in-wine.sh [--copy] EXE" >&2; exit 2; }
if [ $# -eq 2 ]; then
  exe=$QV_RUN_DIR/$(basename "$2")
  cp -- "$2" "$exe"
  chmod 0644 "$exe"
else
  exe=$1
fi
unreadable=$(/usr/bin/python3 -B "$QV_HARNESS/account.py" can-read "$QV_WINE_ACCOUNT" "$exe") || fail "$unreadable"

$QV_WINE_RUN "$QV_WINE" "$exe" </dev/null >"$QV_RUN_DIR/installer.log" 2>&1 &
installer=$!
finished="$QV_APPDATA/Quorvel"
# within SECONDS COMMAND...: whether the command succeeds within that time.
within() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}
# The form mapped: before that, X may hold it elsewhere, not yet centred.
window_shown() { xdotool search --onlyvisible --name '^Form1$' >/dev/null 2>&1; }
installed() { find "$finished" -type f 2>/dev/null | wc -l; }
all_installed() { [ "$(installed)" -ge 12 ]; }
installer_ended() { ! kill -0 "$installer" 2>/dev/null; }
# ended: the installer's exit code in $code, once it has ended.
ended() {
  code=0
  wait "$installer" || code=$?
  installer=
}

# pixels SHOT LEFT TOP WIDTH HEIGHT dark|light: how many pixels of that
# rectangle of the window in screenshot SHOT are dark (below 30% grey: text)
# or light (above 95%: the progress bar's empty trough).
pixels() {
  local op='1-mean' level=30%
  [ "$6" = light ] && op=mean level=95%
  /usr/bin/convert "$QV_OUT/$1.png" -crop "${4}x${5}+$((X + $2))+$((Y + $3))" +repage -colorspace gray \
    -threshold $level -format "%[fx:round(($op)*w*h)]" info:
}
# Screenshots until the window is painted in the view wanted (no window
# event tells of a paint): while it installs, the progress bar and no ready
# line; finished, the ready line, no progress bar (hidden after the last
# file and the list pages) and no text left of "Finished!" (the black screen
# of a window gone is dark there too).
installing_shown() {
  import -window root "$QV_OUT/installing.png" &&
    [ "$(pixels installing 65 174 229 17 light)" -gt 1000 ] && [ "$(pixels installing 65 155 229 14 dark)" -eq 0 ]
}
finished_shown() {
  import -window root "$QV_OUT/finished.png" &&
    [ "$(pixels finished 65 174 229 17 light)" -eq 0 ] && [ "$(pixels finished 65 155 229 14 dark)" -gt 200 ] &&
    [ "$(pixels finished 101 136 40 13 dark)" -eq 0 ]
}

shown_or_ended() { window_shown || installer_ended; }
within 60 shown_or_ended || fail "the installer's window did not show within 60 s"
if ! window_shown && installer_ended; then
  ended
  fail "the installer ended with exit code $code before its window showed"
fi
# Just shown, the window may not answer for its place yet.
geometry_known() {
  geometry=$(xdotool search --onlyvisible --name '^Form1$' getwindowgeometry --shell 2>/dev/null | head -n 5) &&
    [[ $geometry == *X=*Y=* ]]
}
within 10 geometry_known || fail "the installer's window has no place on the screen within 10 s"
eval "$geometry"
# window SHOT: the window alone, cut out of screenshot SHOT.
window() {
  /usr/bin/convert "$QV_OUT/$1.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$QV_OUT/window-$1.png"
}
within 30 installing_shown || fail "the window did not show its progress bar within 30 s"
window installing
# No file comes once the installer has ended, nor once it shows its finished
# view, which follows its last file.
installed_or_over() { all_installed || installer_ended || finished_shown; }
within 120 installed_or_over || fail "fewer than 12 files were installed within 120 s"
if ! all_installed; then
  if installer_ended; then
    ended
    fail "the installer ended with exit code $code with $(installed) of 12 files installed"
  fi
  fail "the window shows its finished view with $(installed) of 12 files installed"
fi
within 30 finished_shown || fail "the window did not show its finished view within 30 s"
window finished
(cd "$QV_APPDATA" && find Quorvel -type f -printf '%p\t%s bytes\n' | sort) >"$QV_OUT/installed-files.txt"
# The close glyph sits 9 pixels right of the window's middle, 47 below its top.
xdotool mousemove $((X + 180)) $((Y + 47)) click 1
within 10 installer_ended || fail "the installer did not end within 10 s of a click on its close glyph"
ended
[ "$code" -eq 0 ] || fail "the installer ended with exit code $code"
