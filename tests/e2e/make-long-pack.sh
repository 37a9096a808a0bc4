#!/usr/bin/env bash
# Usage: make-long-pack.sh FOLDER COUNT
#
# Writes a pack for the tests that act while the install run is going: COUNT
# small items (one skin in five, the rest sounds), so that the run's pause of
# a tenth of a second after each copy makes it last COUNT/10 seconds. Each
# item holds its own line, so a file written to the wrong name shows.
set -euo pipefail
folder=${1:?usage: make-long-pack.sh FOLDER COUNT}
count=${2:?usage: make-long-pack.sh FOLDER COUNT}

rm -rf "$folder"
mkdir -p "$folder"
manifest=
for ((i = 1; i <= count; i++)); do
    if ((i % 5 == 1)); then
        line=$(printf '{%08x-0000-4000-8000-%012x}.zip' "$i" "$i")
    else
        line=$(printf 'Long-Pack-Clip-%03d.mp3' "$i")
    fi
    for ((n = 0; n < 16; n++)); do printf '%s\n' "$line"; done >"$folder/$line"
    manifest+="$line"$'\r\n'
done
printf '%s' "$manifest" >"$folder/CONTENTS.txt"
