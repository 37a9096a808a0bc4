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
#          from wait4, as /usr/bin/time -v reports it; Wine runs the exe in
#          the pid it was started as). It includes Wine's own DLLs, which
#          the floor shows.
# Every run (BENCH_RUNS per program, interleaved ours/peer/floor) gets a fresh
# Wine prefix and Xvfb display from tests/harness/with-wine.sh (a copy taken
# at the start; a failed run is tried again, up to three times). Wine is
# started in it first and kept running by a waiting console program, as on a
# desktop where a user double-clicks the installer; then bench/out/xwatch (a
# small native X11 client, xwatch.c) starts the exe and watches the screen
# through X DAMAGE events plus a 1 ms tick, reading one pixel with XGetImage.
# The table gives medians (with min–max); ratios are of medians. Only the x64
# programs run: this kernel runs no 32-bit code. Timings are wall-clock: the
# Wine loader alone takes 50-250 ms from one start to the next here (the
# same exe in the same warm prefix), hence 11 runs and the ranges shown;
# other work on the machine widens them further.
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
    echo "ours_other_res_x64=$(/usr/bin/python3 -c '
import sys, pefile
pe = pefile.PE(sys.argv[1])
print(sum(leaf.data.struct.Size for t in pe.DIRECTORY_ENTRY_RESOURCE.entries
          if str(t.name or "") not in ("MP3", "ZIP", "TXT")
          for name in t.directory.entries for leaf in name.directory.entries))
' "$out/build-x64/src/QuorvelBrimletPack.exe")"
    echo "floor_x64=$(stat -c %s "$out/floor-x64.exe")"
    echo "floor_x86=$(stat -c %s "$out/floor-x86.exe")"
    echo "runs=$runs"
    echo "date=$(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "nproc=$(nproc)"
    echo "cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
    echo "wine=$(/usr/lib/wine/wine64 --version)"
    echo "nsis=$(makensis -VERSION)"
    echo "load=$(cut -d' ' -f1-3 /proc/loadavg)"
} >"$out/sizes.txt"

# --- runs ---------------------------------------------------------------------
# A copy of the harness taken now: bash reads a script while it runs it, so
# an edit of tests/harness/ during the bench would hit runs halfway.
rm -rf "$out/harness" && cp -r tests/harness "$out/harness"
# A TMPDIR of the bench's own keeps its runs' folders apart from other
# with-wine.sh runs on the machine, which look for stale runs in theirs
# (short: Wine's server socket path lies below it).
TMPDIR=$(mktemp -d /tmp/qv-bench.XXXXXX)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
: >"$out/results.txt"
: >"$out/failed.txt"
: >"$out/runs.err"
exe_of() {
    case $1 in
    ours) echo "$out/build-x64/src/QuorvelBrimletPack.exe" ;;
    peer) echo "$out/peer-amd64-unicode.exe" ;;
    floor) echo "$out/floor-x64.exe" ;;
    esac
}
for i in $(seq "$runs"); do
    for role in ours peer floor; do
        for attempt in 1 2 3; do
            line=$(timeout 120 "$out/harness/with-wine.sh" bash "$bench/measure.sh" "$role" \
                "$(exe_of "$role")" "$root/payload/pack" </dev/null 2>>"$out/runs.err" | tail -n 1) || true
            if [[ $line == "$role "*"paint_ms="[0-9]*"done_ms="[0-9]* ]]; then
                echo "$line" >>"$out/results.txt"
                break
            fi
            echo "$role run $i attempt $attempt: ${line:-no output}" >>"$out/failed.txt"
        done
        say "run $i/$runs $role: ${line:-failed}"
    done
done

echo "load_end=$(cut -d' ' -f1-3 /proc/loadavg)" >>"$out/sizes.txt"
/usr/bin/python3 "$bench/table.py" "$out/sizes.txt" "$out/results.txt" "$out/failed.txt"
