#!/usr/bin/env bash
# Inside a fresh Wine prefix and display: starts the installer, photographs
# it, lists what it installed, then closes it with its close glyph. Fails,
# saying which, when a step does not come to pass or the installer does not
# end with exit code 0.
set -euo pipefail
exe=$1
$QV_WINE_RUN "$QV_WINE" "$exe" </dev/null >"$QV_RUN_DIR/installer.log" 2>&1 &
installer=$!
finished="$QV_APPDATA/Quorvel"

fail() {
  echo "run: $*" >&2
  kill "$installer" 2>/dev/null || true
  exit 1
}
# within SECONDS COMMAND...: whether the command succeeds within that time.
within() {
  local tenths=$(($1 * 10))
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}
window_shown() { xdotool search --classname "quorvelbrimletpack.exe" >/dev/null 2>&1; }
all_installed() { [ "$(find "$finished" -type f 2>/dev/null | wc -l)" -ge 12 ]; }
installer_ended() { ! kill -0 "$installer" 2>/dev/null; }

within 60 window_shown || fail "the installer's window did not show within 60 s"
# A moment for the first paint, which no window event tells of.
sleep 0.5
import -window root "$QV_OUT/installing.png"
within 120 all_installed || fail "fewer than 12 files were installed within 120 s"
# The list pages go and the finished view shows just after the last file.
sleep 1
import -window root "$QV_OUT/finished.png"
(cd "$QV_APPDATA" && find Quorvel -type f -printf '%p\t%s bytes\n' | sort) >"$QV_OUT/installed-files.txt"
# The close glyph sits 9 pixels right of the window's middle, 47 below its top.
geometry=$(xdotool search --name '^Form1$' getwindowgeometry --shell 2>/dev/null | head -n 5) ||
  fail "the installer's window was gone before it was closed"
eval "$geometry"
xdotool mousemove $((X + 180)) $((Y + 47)) click 1
within 10 installer_ended || fail "the installer did not end within 10 s of a click on its close glyph"
code=0
wait "$installer" || code=$?
[ "$code" -eq 0 ] || fail "the installer ended with exit code $code"
