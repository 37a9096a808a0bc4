#!/usr/bin/env bash
# Makes the Debian 13 root the tests run a second Wine in (Wine 10, which
# starts programs with a limited token as Windows does under UAC), once per
# machine: debootstrap and Debian's packages only, from the mirror of this
# machine's own apt sources. It is made again when what it is made of
# changes (the suite, the mirror or the package list: its stamp). Quiet
# when it is there. Only the harness enters it (tests/harness/wines.py).
#
#   setup-debian13-root.sh [ROOT]    (default /var/cache/qv-debian13-root)
set -euo pipefail
root=${1:-${QV_DEBIAN13_ROOT:-/var/cache/qv-debian13-root}}
suite=trixie
packages="wine wine64 wine32:i386 xvfb fonts-wine xdotool imagemagick python3 procps"

# The first Debian mirror of this machine's apt sources (deb822 or one-line).
mirror() {
  local uri
  uri=$(awk 'BEGIN { RS = ""; FS = "\n" }
    { uri = ""; suites = ""
      for (i = 1; i <= NF; i++) { if ($i ~ /^URIs:/) uri = $i; if ($i ~ /^Suites:/) suites = $i }
      if (uri != "" && suites !~ /security/) { sub(/^URIs:[ \t]*/, "", uri); split(uri, first, " "); print first[1]; exit } }' \
    /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
      /etc/apt/sources.list)
  fi
  [ -n "$uri" ] || { echo "setup-debian13-root.sh: no Debian mirror in this machine's apt sources" >&2; exit 1; }
  echo "${uri%/}"
}

source_mirror=$(mirror)
stamp=$(printf 'suite %s\nmirror %s\npackages %s\n' "$suite" "$source_mirror" "$packages" | sha256sum | cut -c1-16)
[ "$(cat "$root/.qv-stamp" 2>/dev/null)" = "$stamp" ] && exit 0

[ "$(id -u)" -eq 0 ] || exec sudo bash "$0" "$root"
command -v debootstrap >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
echo "Making the Debian 13 root $root from $source_mirror (about a minute)"
build=$root.build.$$
log=$(mktemp)
trap 'umount -l "$build/proc" 2>/dev/null || true; rm -rf --one-file-system "$build" "$log"' EXIT
rm -rf --one-file-system "$root".build.*
# step COMMAND...: its output is shown only when it fails.
step() {
  "$@" >"$log" 2>&1 || { echo "setup-debian13-root.sh: $* failed:" >&2; tail -40 "$log" >&2; exit 1; }
}
step debootstrap --variant=minbase "$suite" "$build" "$source_mirror"
cat >"$build/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $source_mirror
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
rm -f "$build/etc/apt/sources.list"
inside() { chroot "$build" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
  LANG=C.UTF-8 "$@"; }
mount -t proc proc "$build/proc"
step inside dpkg --add-architecture i386
step inside apt-get update -q
# shellcheck disable=SC2086
step inside apt-get install -y -q --no-install-recommends $packages
step inside apt-get clean
umount "$build/proc"
inside dpkg-query -W -f '${Package}:${Architecture} ${Version}\n' >"$build/.qv-packages"
echo "$stamp" >"$build/.qv-stamp"
rm -rf --one-file-system "$root.old"
[ ! -d "$root" ] || mv "$root" "$root.old"
mv "$build" "$root"
rm -rf --one-file-system "$root.old"
echo "The Debian 13 root is ready: $(grep -c . "$root/.qv-packages") packages, Wine $(
  grep '^wine64:' "$root/.qv-packages" | cut -d' ' -f2)"
