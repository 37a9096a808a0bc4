#!/usr/bin/env bash
# Inside a fresh Wine prefix and display: starts the installer, photographs
# it, lists what it installed, then closes it with its close glyph.
set -euo pipefail
exe=$1
$QV_WINE_RUN "$QV_WINE" "$exe" </dev/null >"$QV_RUN_DIR/installer.log" 2>&1 &
installer=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --classname "quorvelbrimletpack.exe" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
sleep 0.5
import -window root "$QV_OUT/installing.png"
finished="$QV_APPDATA/Quorvel"
for _ in $(seq 100); do
  [ "$(find "$finished" -type f 2>/dev/null | wc -l)" -ge 12 ] && break
  sleep 0.1
done
sleep 1
import -window root "$QV_OUT/finished.png"
(cd "$QV_APPDATA" && find Quorvel -type f -printf '%p\t%s bytes\n' | sort) >"$QV_OUT/installed-files.txt"
# The close glyph sits 9 pixels right of the window's middle, 47 below its top.
eval "$(xdotool search --name '^Form1$' getwindowgeometry --shell 2>/dev/null | head -n 5)" || true
if [ -n "${X:-}" ]; then
  xdotool mousemove $((X + 180)) $((Y + 47)) click 1
fi
for _ in $(seq 50); do kill -0 "$installer" 2>/dev/null || break; sleep 0.1; done
kill "$installer" 2>/dev/null || true
wait "$installer" 2>/dev/null || true
