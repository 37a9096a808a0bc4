#!/bin/sh
# Regenerates the committed payload (pack/, icon/, logo/ beside this folder).
# Needs the Debian packages imagemagick, sox, lame, espeak-ng and fonts-dejavu-core.
# The output is deterministic: rerunning it gives byte-identical files.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
payload=$(dirname "$here")

for tool in /usr/bin/python3 /usr/bin/convert sox lame espeak-ng; do
    command -v "$tool" >/dev/null 2>&1 || { echo "generate.sh: $tool is missing" >&2; exit 1; }
done

# Pin everything that could leak into the output.
export LC_ALL=C TZ=UTC
export MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1
export PYTHONDONTWRITEBYTECODE=1 PYTHONHASHSEED=0

echo "Generating payload into $payload"
exec /usr/bin/python3 "$here/generate.py" "$payload"
