#!/bin/bash
# Usage: wine-template.sh DIR
#
# Makes, once, a template Wine prefix for one account and one kind of
# prefix (QV_WINE_ARCH: win64, the default, or win32) under DIR and prints
# the template's folder, DIR/<account>-<kind>, which holds:
#   prefix/    the Wine prefix (copy it, never run Wine in it)
#   home/      HOME while the prefix was made; the prefix's Desktop,
#              Documents, ... links point at ../home relatively, so a copy
#              laid out as X/prefix + X/home links to its own X/home
#   ready-probe.exe  ready-probe.c built for the kind of prefix: with-wine.sh
#              runs it to learn that a copy can make windows
#   .complete  written last; holds the mtime of Wine's wine.inf, so an
#              upgraded Wine gets a fresh template
# and DIR/builds.log gets a line per template made.
# A 64-bit prefix also runs 32-bit programs (its syswow64), so it must be
# made once wine32 is installed; the stamp below remakes older ones.
# The account is $QV_WINE_USER if set (created if missing; needs root),
# else the calling account. Safe to run in parallel: one caller builds
# under flock on DIR/<account>-<kind>.lock, the others wait, then return.
set -euo pipefail

WINE_FONTS=/usr/share/wine/fonts
here=$(dirname "$(realpath "$0")")

die() { echo "wine-template.sh: $*" >&2; exit 1; }

if [ $# -ne 1 ] || [ -z "$1" ]; then
    die "usage: wine-template.sh DIR"
fi
dir=$(realpath -m -- "$1")
acct=${QV_WINE_USER:-$(id -un)}
. "$here/wine-kind.sh"
name=$acct-$arch
tpl=$dir/$name

# Prefixes made by another Wine version trigger a slow update in every copy;
# the suffix names the way templates are made here, so a change remakes them.
stamp="$(stat -c %Y /usr/share/wine/wine.inf) with-display $arch $(stat -c %Y "$WINE32_LOADER" 2>/dev/null)"
stamp+=" probe $(cksum <"$here/ready-probe.c")"
is_complete() { [ -f "$tpl/.complete" ] && [ "$(cat "$tpl/.complete")" = "$stamp" ]; }

if is_complete; then
    echo "$tpl"
    exit 0
fi

if [ -n "${QV_WINE_USER:-}" ] && [ "$acct" != "$(id -un)" ]; then
    [ "$(id -u)" -eq 0 ] || die "QV_WINE_USER needs root"
    if ! id -u "$acct" >/dev/null 2>&1; then
        # A parallel caller may have created it between the check and here.
        useradd -m "$acct" >/dev/null 2>&1 || id -u "$acct" >/dev/null 2>&1 \
            || die "cannot create user $acct"
    fi
    as_acct() { runuser -u "$acct" -- "$@"; }
else
    as_acct() { "$@"; }
fi

mkdir -p "$dir"
chmod a+rx "$dir" 2>/dev/null || true  # the unprivileged account must reach its template
exec 9>"$dir/$name.lock"
flock 9

if is_complete; then
    echo "$tpl"
    exit 0
fi

build=$dir/.$name.build.$$
rm -rf "$dir/.$name.build."*  # left by a builder that died; we hold the lock
mkdir -p "$build/prefix" "$build/home" "$build/tmp"
# Wine refuses a prefix folder that the account does not own.
chown -R "$acct:" "$build"
chmod 755 "$build"
log=$build/wineboot.log

# The prefix is made on an X display of its own, so that it records the X
# driver's screen once; a prefix made without one leaves that to the first
# program of every copy, racing with that program's own first windows.
mkfifo "$build/xvfb.fd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -ac \
    3>"$build/xvfb.fd" 9>&- </dev/null >"$build/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null' EXIT
display=
read -r -t 30 display <"$build/xvfb.fd"
[[ $display =~ ^[0-9]+$ ]] || { cat "$build/xvfb.log" >&2; die "Xvfb did not start"; }

# fd 9 (the lock) must not leak into wineserver, which outlives wineboot.
run_wine() {
    (cd "$build" && as_acct env HOME="$build/home" USER="$acct" LOGNAME="$acct" DISPLAY=":$display" \
        TMPDIR="$build/tmp" WINEPREFIX="$build/prefix" WINEARCH="$arch" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        "$@") 9>&- </dev/null >>"$log" 2>&1
}

start=$(date +%s%N)
if ! run_wine "$WINE_LOADER" wineboot -i || ! run_wine "$WINE_SERVER" -w; then
    cat "$log" >&2
    die "wineboot failed in $build"
fi
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
trap - EXIT
rm -f "$build/xvfb.fd" "$build/xvfb.log"

pfx=$build/prefix
users=$pfx/drive_c/users/$acct
[ -d "$users/AppData/Roaming" ] || { cat "$log" >&2; die "no $users/AppData/Roaming"; }

for f in tahoma.ttf tahomabd.ttf marlett.ttf; do
    install -m 644 -o "$acct" "$WINE_FONTS/$f" "$pfx/drive_c/windows/Fonts/$f"
done

# Absolute links to the template's home would be shared by every copy.
while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    rel=$(realpath -m --relative-to="$(dirname "$link")" "$target")
    ln -sfn "$rel" "$link"
    chown -h "$acct:" "$link"
done < <(find "$pfx" -type l -lname "$build/home*" -print0)
if find "$pfx" -type l -lname "$build*" | grep -q .; then
    die "absolute links into $build remain"
fi

"$WINE_CC" -O2 -s -o "$build/ready-probe.exe" "$here/ready-probe.c" ||
    die "cannot build the ready probe"
chmod 755 "$build/ready-probe.exe"

# Debian's Wine names its server folder (under TMPDIR) in this file; each
# copy must get a folder of its own.
rm -rf "$pfx/wineserver" "$build/tmp"

echo "$stamp" >"$build/.complete"
took="made in $(( ($(date +%s%N) - start) / 1000000 )) ms"
echo "$took" >>"$log"
if [ -e "$tpl" ]; then
    mv "$tpl" "$dir/.$name.old.$$"
    rm -rf "$dir/.$name.old.$$"
fi
mv "$build" "$tpl"
# One line per build: shows whether parallel callers really built only once.
echo "$(date -Is) $name pid $$ $took" >>"$dir/builds.log"
echo "$tpl"
