#!/usr/bin/env bash
# Benchmark: our installer against two references built here, printed as one
# Markdown table (figures, then the ratios ours/peer and ours/floor).
#
#   bash bench/run.sh            (BENCH_RUNS=N for another number of runs; 11)
#
# The three programs
#   ours   QuorvelBrimletPack.exe from the x64 and x86 presets, built into
#          bench/out/build-{x64,x86} (builds running in build/ at the same
#          time are left alone; the installer's own tests are not built).
#   peer   bench/peer.nsi built with Debian's makensis, amd64-unicode and
#          x86-unicode stubs, default zlib compression: the same 12 files
#          into the same two folders under $APPDATA\Quorvel, per user, with
#          one install-files page that starts at once and stays open when done
#          (AutoCloseWindow false), titled "… Setup: Completed".
#   floor  bench/floor.cpp: one borderless 360x360 window with a progress
#          bar, painted once, then the program ends; built with the same
#          compilers and flags as ours (x86_64-w64-mingw32-g++-posix,
#          i686-w64-mingw32-g++-win32; -Os -static -s -Wl,--gc-sections
#          -mwindows).
#
# The figures
#   code overhead  exe size minus the bytes of the pack it carries. Ours: the
#          13 files of payload/pack (its PE resources). Peer: the exe minus
#          the compressed data block makensis reports ("Install data"), i.e.
#          NSIS's stub + its install script + CRC; the bare stub's size is
#          listed below the table. Floor: its size.
#   start  process start (fork of the Wine loader) to the window's first
#          paint: a chosen pixel of the window shows its expected colour
#          (ours: the yellow disc; peer and floor: the dialog face), timed
#          at the X drawing that put it there (see measure.sh, xwatch.c).
#   run    process start to the finished view, minus the pauses the program
#          makes on purpose: ours 1000 ms start timer + 12 x 100 ms, i.e.
#          all 12 files in place with their sizes and the progress bar gone;
#          peer: all 12 files in place and the title "… Completed" (no
#          pauses); floor: the program has ended (no pauses).
#   memory peak resident set of the process that runs the exe (ru_maxrss
#          from wait4, as /usr/bin/time -v reports it; either Wine loader
#          runs the exe in the pid it was started as, which xwatch shows
#          by that pid's binary). It includes Wine's own DLLs, which the
#          floor shows.
#   silent ours and the peer started with /S (no window), x64 and x86 alike:
#          process start to the process's end, seen at once through a
#          pidfd, and its peak memory as above. A run counts when it ends by
#          itself with exit code 0 and all 12 files in place. It is what an
#          account's first logon after an /ALLUSERS registration waits for:
#          Active Setup runs our copy with /S before the desktop shows.
#          Neither installer pauses under /S; the floor, a window program,
#          has no silent run. In each round the two silent runs follow the
#          floor's, each in a fresh prefix with Wine already running.
# The runs: the x64 programs in 64-bit prefixes (loader /usr/lib/wine/wine64)
# and the x86 programs in 32-bit prefixes (QV_WINE_ARCH=win32, loader
# /usr/lib/wine/wine), as on 32-bit Windows; start, run and memory are given
# for both, each row of the table labelled x64 or x86. The 32-bit loader runs
# natively where the kernel runs 32-bit code, but an enabled qemu-i386 entry
# in binfmt_misc takes it over (qemu-user): the x86 rows then say "emulated",
# and their times include the emulation, their memory the emulator's.
# sizes.txt records which (x86_emulated).
# Every run (BENCH_RUNS per program, interleaved x64 ours/peer/floor, then
# x86 ours/peer/floor, round after round) gets a fresh Wine prefix and Xvfb
# display from tests/harness/wine.py (a copy taken at the start; a
# failed run is tried again, up to three times). Wine is started in it first
# and kept running by a waiting console program, as on a desktop where a
# user double-clicks the installer; then bench/out/xwatch (a small native
# X11 client, xwatch.c) starts the exe and watches the screen through X
# DAMAGE events plus a 1 ms tick, reading one pixel with XGetImage.
# The table gives medians (with min–max); ratios are of medians, ours/peer
# and ours/floor of the same kind. Timings are wall-clock: the Wine loader
# alone takes 50-250 ms from one start to the next here (the same exe in the
# same warm prefix), hence 11 runs and the ranges shown; other work on the
# machine widens them further.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bench=$root/bench
out=$bench/out
runs=${BENCH_RUNS:-11}
say() { echo "bench: $*" >&2; }

# --- packages -----------------------------------------------------------------
bash scripts/setup.sh
extra=()
for package in nsis gcc libc6-dev libx11-dev libxdamage-dev; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
        || extra+=("$package")
done
if [ ${#extra[@]} -gt 0 ]; then
    say "installing ${extra[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${extra[@]}" >/dev/null
fi

# --- builds -------------------------------------------------------------------
mkdir -p "$out"
for preset in x64 x86; do
    say "building ours ($preset)"
    cmake --preset "$preset" -B "$out/build-$preset" -DQV_WINDOWS_TESTS=OFF >"$out/build-$preset.log" 2>&1 \
        && cmake --build "$out/build-$preset" --target QuorvelBrimletPack >>"$out/build-$preset.log" 2>&1 \
        || { cat "$out/build-$preset.log" >&2; exit 1; }
done
say "building the floor, the peer and xwatch"
flags=(-std=c++20 -Os -static -s -Wl,--gc-sections -mwindows)
x86_64-w64-mingw32-g++-posix "${flags[@]}" -o "$out/floor-x64.exe" "$bench/floor.cpp" -lcomctl32
i686-w64-mingw32-g++-win32 "${flags[@]}" -o "$out/floor-x86.exe" "$bench/floor.cpp" -lcomctl32
for target in amd64-unicode x86-unicode; do
    makensis -V4 -NOCD "-DPACK=$root/payload/pack" "-DOUT=$out/peer-$target.exe" \
        "-XTarget $target" "$bench/peer.nsi" >"$out/peer-$target.log" 2>&1 \
        || { cat "$out/peer-$target.log" >&2; exit 1; }
done
gcc -O2 -Wall -o "$out/xwatch" "$bench/xwatch.c" -lX11 -lXdamage

# --- sizes --------------------------------------------------------------------
nsis_data() { sed -n 's|^Install data: *\([0-9]*\) / .*|\1|p' "$out/peer-$1.log"; }
{
    echo "pack_bytes=$(cat "$root"/payload/pack/* | wc -c)"
    echo "ours_x64=$(stat -c %s "$out/build-x64/src/QuorvelBrimletPack.exe")"
    echo "ours_x86=$(stat -c %s "$out/build-x86/src/QuorvelBrimletPack.exe")"
    echo "peer_x64=$(stat -c %s "$out/peer-amd64-unicode.exe")"
    echo "peer_x86=$(stat -c %s "$out/peer-x86-unicode.exe")"
    echo "peer_data_x64=$(nsis_data amd64-unicode)"
    echo "peer_data_x86=$(nsis_data x86-unicode)"
    echo "peer_stub_x64=$(stat -c %s /usr/share/nsis/Stubs/zlib-amd64-unicode)"
    echo "peer_stub_x86=$(stat -c %s /usr/share/nsis/Stubs/zlib-x86-unicode)"
    # What else ours carries as resources (window description with its logo,
    # icon, version, manifest): counted in its overhead.
    for arch in x64 x86; do
        echo "ours_other_res_$arch=$(/usr/bin/python3 -c '
import sys, pefile
pe = pefile.PE(sys.argv[1])
print(sum(leaf.data.struct.Size for t in pe.DIRECTORY_ENTRY_RESOURCE.entries
          if str(t.name or "") not in ("MP3", "ZIP", "TXT")
          for name in t.directory.entries for leaf in name.directory.entries))
' "$out/build-$arch/src/QuorvelBrimletPack.exe")"
    done
    echo "floor_x64=$(stat -c %s "$out/floor-x64.exe")"
    echo "floor_x86=$(stat -c %s "$out/floor-x86.exe")"
    echo "runs=$runs"
    echo "date=$(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "nproc=$(nproc)"
    echo "cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
    wine64=$(/usr/lib/wine/wine64 --version)
    wine32=$(/usr/lib/wine/wine --version)
    if [ "$wine64" = "$wine32" ]; then
        echo "wine=$wine64"
    else
        echo "wine=$wine64 (wine64), $wine32 (wine)"
    fi
    # A binfmt_misc entry comes before the kernel's own ELF loader: with it
    # enabled, 32-bit programs run under qemu-user even where the kernel
    # could run them.
    entry=/proc/sys/fs/binfmt_misc/qemu-i386
    if [ -e "$entry" ] && [ "$(head -n 1 "$entry")" = enabled ]; then
        echo "x86_emulated=yes"
        echo "x86_emulator=$(sed -n 's/^interpreter //p' "$entry")"
    else
        echo "x86_emulated=no"
    fi
    echo "nsis=$(makensis -VERSION)"
    echo "load=$(cut -d' ' -f1-3 /proc/loadavg)"
} >"$out/sizes.txt"

# --- runs ---------------------------------------------------------------------
# A copy of the harness taken now, so that an edit of tests/harness/ during
# the bench does not hit runs halfway.
rm -rf "$out/harness" && cp -r tests/harness "$out/harness"
# Both template prefixes are made (or found) now, outside the runs' time
# limits: a first 32-bit one under emulation takes minutes.
for wine_arch in win64 win32; do
    say "template prefix ($wine_arch)"
    /usr/bin/python3 -B "$out/harness/wine.py" --kind "$wine_arch" -- true
done
: >"$out/results.txt"
: >"$out/failed.txt"
: >"$out/runs.err"
exe_of() {
    case $1-$2 in
    ours-x64) echo "$out/build-x64/src/QuorvelBrimletPack.exe" ;;
    peer-x64) echo "$out/peer-amd64-unicode.exe" ;;
    floor-x64) echo "$out/floor-x64.exe" ;;
    ours-x86) echo "$out/build-x86/src/QuorvelBrimletPack.exe" ;;
    peer-x86) echo "$out/peer-x86-unicode.exe" ;;
    floor-x86) echo "$out/floor-x86.exe" ;;
    esac
}
# Emulated x86 runs get more time before they count as failed.
x86_watch_s=30 x86_limit_s=120
if grep -qx "x86_emulated=yes" "$out/sizes.txt"; then
    x86_watch_s=120 x86_limit_s=400
fi
for i in $(seq "$runs"); do
    for arch in x64 x86; do
        if [ "$arch" = x86 ]; then
            wine_arch=win32 watch_s=$x86_watch_s limit_s=$x86_limit_s
        else
            wine_arch=win64 watch_s=30 limit_s=120
        fi
        for job in "ours window" "peer window" "floor window" "ours silent" "peer silent"; do
            read -r role mode <<<"$job"
            # A window run counts with its paint and finished view; a silent
            # one with its end (done_ms) and exit code 0.
            if [ "$mode" = silent ]; then
                good="$role mode=silent *done_ms=[0-9]* exit_code=0 *"
            else
                good="$role mode=window paint_ms=[0-9]*done_ms=[0-9]*"
            fi
            for attempt in 1 2 3; do
                line=$(BENCH_WATCH_S=$watch_s timeout "$limit_s" /usr/bin/python3 -B \
                    "$out/harness/wine.py" --kind "$wine_arch" -- bash "$bench/measure.sh" "$role" \
                    "$(exe_of "$role" "$arch")" "$root/payload/pack" "$mode" \
                    </dev/null 2>>"$out/runs.err" | tail -n 1) || true
                # shellcheck disable=SC2053  # unquoted: $good is a pattern
                if [[ $line == $good ]]; then
                    echo "$role arch=$arch ${line#"$role "}" >>"$out/results.txt"
                    break
                fi
                echo "$arch $role $mode run $i attempt $attempt: ${line:-no output}" >>"$out/failed.txt"
            done
            say "run $i/$runs $arch $role $mode: ${line:-failed}"
        done
    done
done

echo "load_end=$(cut -d' ' -f1-3 /proc/loadavg)" >>"$out/sizes.txt"
/usr/bin/python3 "$bench/table.py" "$out/sizes.txt" "$out/results.txt" "$out/failed.txt"
