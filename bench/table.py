"""Prints the benchmark's Markdown table from bench/out/sizes.txt and
bench/out/results.txt (one line per run: ROLE arch=x64|x86 mode=window|silent
key=value ...), see run.sh."""
import statistics
import sys

ROLES = ("ours", "peer", "floor")
# Timed kinds in the table's order; a line without arch= is from the x64-only
# bench that came before.
ARCHES = ("x64", "x86")
PAUSES_MS = {"ours": 1000 + 12 * 100, "peer": 0, "floor": 0}
# The /S runs: the installers only; the floor has no silent run. A line
# without mode= is from a bench that had window runs only.
MODES = ("window", "silent")
SILENT_ROLES = ("ours", "peer")


def read_pairs(path):
    pairs = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, sep, value = line.rstrip("\n").partition("=")
            if sep:
                pairs[key] = value
    return pairs


def read_runs(path):
    """{mode: {arch: {role: [run, ...]}}}"""
    runs = {mode: {arch: {role: [] for role in ROLES} for arch in ARCHES} for mode in MODES}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if not fields or fields[0] not in ROLES:
                continue
            run = dict(field.split("=", 1) for field in fields[1:])
            runs[run.get("mode", "window")][run.get("arch", "x64")][fields[0]].append(run)
    return runs


def spread(values, digits=0):
    """median (min–max)"""
    if not values:
        return "–", None
    median = statistics.median(values)
    text = f"{median:,.{digits}f} ({min(values):,.{digits}f}–{max(values):,.{digits}f})"
    return text, median


def ratio(a, b):
    return f"{a / b:.2f}" if a is not None and b else "–"


def main():
    sizes = read_pairs(sys.argv[1])
    by_mode = read_runs(sys.argv[2])
    runs, silent = by_mode["window"], by_mode["silent"]
    failed = open(sys.argv[3], encoding="utf-8").read().splitlines() if len(sys.argv) > 3 else []
    n = lambda key: int(sizes[key])
    all_runs = [run for arch in ARCHES for r in ROLES for run in runs[arch][r]]

    emulated = sizes.get("x86_emulated") == "yes"
    kind = {
        "x64": "x64",
        "x86": "x86, " + ("emulated (qemu-user)" if emulated else "native 32-bit"),
    }

    overhead = {
        arch: {
            "ours": n(f"ours_{arch}") - n("pack_bytes"),
            "peer": n(f"peer_{arch}") - n(f"peer_data_{arch}"),
            "floor": n(f"floor_{arch}"),
        }
        for arch in ("x86", "x64")
    }
    rows = []
    for arch in ("x86", "x64"):
        o = overhead[arch]
        rows.append((f"Code overhead, {arch} exe (bytes)",
                     [(f"{o[r]:,}", o[r]) for r in ROLES]))
    for arch in ARCHES:
        a = runs[arch]
        label = f"**{kind[arch]}:**"
        start = [spread([float(run["paint_ms"]) for run in a[r]]) for r in ROLES]
        rows.append((f"{label} Start: process start → first paint (ms)", start))
        run_ms = [spread([float(run["done_ms"]) - PAUSES_MS[r] for run in a[r]]) for r in ROLES]
        rows.append((f"{label} Run: process start → finished view, minus the program's "
                     f"pauses (ms)", run_ms))
        memory = [spread([int(run["maxrss_kb"]) / 1024 for run in a[r]], 1) for r in ROLES]
        rows.append((f"{label} Peak resident memory of the process (MiB)", memory))
        q = silent[arch]
        if not any(q.values()):
            continue
        silent_ms = [spread([float(run["done_ms"]) for run in q[r]]) for r in ROLES]
        rows.append((f"{label} Silent: `/S` run, process start → exit (ms)", silent_ms))
        silent_memory = [spread([int(run["maxrss_kb"]) / 1024 for run in q[r]], 1) for r in ROLES]
        rows.append((f"{label} Silent: peak resident memory of the `/S` process (MiB)",
                     silent_memory))

    counts = ", ".join(f"{arch} " + "/".join(str(len(runs[arch][r])) for r in ROLES)
                       for arch in ARCHES)
    silent_runs = [run for arch in ARCHES for r in SILENT_ROLES for run in silent[arch][r]]
    silent_counts = ", ".join(f"{arch} " + "/".join(str(len(silent[arch][r])) for r in SILENT_ROLES)
                              for arch in ARCHES)
    silent_counts = f"; silent runs (ours/peer): {silent_counts}" if silent_runs else ""
    if emulated:
        how_x86 = (f"x86 programs emulated (qemu-user: binfmt_misc qemu-i386 enabled, "
                   f"{sizes.get('x86_emulator') or 'interpreter not named'})")
    else:
        how_x86 = "x86 programs native 32-bit (no enabled qemu-i386 entry in binfmt_misc)"
    print(f"Benchmark of {sizes['date']}: {sizes['nproc']} × {sizes['cpu']}, "
          f"{sizes['wine']} on Xvfb, {sizes['nsis']} (makensis); {how_x86}; "
          f"runs per program (ours/peer/floor): {counts}{silent_counts}; load average "
          f"{sizes['load']} at the start of the runs, {sizes.get('load_end', '?')} at their end.")
    print()
    print("| Figure | Ours | Peer (NSIS) | Floor | Ours/peer | Ours/floor |")
    print("|---|--:|--:|--:|--:|--:|")
    for name, cells in rows:
        ours, peer, floor = cells
        print(f"| {name} | {ours[0]} | {peer[0]} | {floor[0]} "
              f"| {ratio(ours[1], peer[1])} | {ratio(ours[1], floor[1])} |")
    print()

    tick = statistics.median(float(run["tick_ms"]) for run in all_runs) if all_runs else 0
    pixel = statistics.median(float(run["getimage_us"]) for run in all_runs) if all_runs else 0
    # Ours and the peer are sampled until they are killed; the floor ends
    # between two samples.
    hwm_gap = max((abs(int(run["hwm_kb"]) - int(run["maxrss_kb"])) / int(run["maxrss_kb"])
                   for arch in ARCHES for r in ("ours", "peer") for run in runs[arch][r]),
                  default=0)
    # What the measured pid ran, per kind: the loader asked for, or an emulator.
    loaders = {arch: sorted({run.get("exe", "?") for r in ROLES for run in runs[arch][r]})
               for arch in ARCHES}
    print(f"- Times are medians (min–max) of the runs, memory likewise; ratios are of medians, "
          f"each kind against its own peer and floor. Each run has a fresh prefix: x64 exes "
          f"in 64-bit prefixes, x86 exes in 32-bit ones (as on 32-bit Windows). The measured "
          f"process ran " + "; ".join(f"{', '.join(loaders[arch])} ({arch})"
                                        for arch in ARCHES if loaders[arch])
          + ".")
    print(f"- Sizes: ours {n('ours_x86'):,} / {n('ours_x64'):,} bytes (x86/x64) carrying "
          f"{n('pack_bytes'):,} bytes of pack (the 13 files of payload/pack) and "
          f"{n('ours_other_res_x86'):,} / {n('ours_other_res_x64'):,} bytes of other resources "
          f"(window description with its logo, icon, version, manifest), which count in its "
          f"overhead; "
          f"peer {n('peer_x86'):,} / {n('peer_x64'):,} bytes carrying "
          f"{n('peer_data_x86'):,} / {n('peer_data_x64'):,} bytes of zlib data; "
          f"the bare NSIS stubs (zlib, x86-unicode / amd64-unicode) are "
          f"{n('peer_stub_x86'):,} / {n('peer_stub_x64'):,} bytes; floor "
          f"{n('floor_x86'):,} / {n('floor_x64'):,} bytes.")
    print(f"- Pauses taken off the run: ours {PAUSES_MS['ours']} ms (1 s start timer + 12 × 100 ms "
          f"after each file); none for the peer and the floor (the floor's run is its time to exit). "
          f"Our start timer already counts while the window is being made, so our run can come "
          f"out a little below our start.")
    print(f"- Resolution: the watcher wakes on every X DAMAGE event and at least every "
          f"{tick:.2f} ms (median measured tick); one pixel read (XGetImage) costs {pixel:.0f} µs: "
          f"figures are good to about 1 ms. Memory is ru_maxrss of the exe's process "
          f"(Wine's DLLs included{', and the emulator for x86' if emulated else ''}); VmHWM, "
          f"sampled every tick until ours and the peer are killed, agrees within "
          f"{hwm_gap * 100:.1f} %.")
    if silent_runs:
        mapped = sum(int(run.get("mapped", 0)) for run in silent_runs)
        print(f"- Silent rows: ours and the peer started with `/S`, from process start to the "
              f"process's end (seen at once through a pidfd), counted when it ended by itself "
              f"with exit code 0 and all 12 files in place; neither pauses under `/S`, and the "
              f"floor has no silent run. At an account's first logon after an `/ALLUSERS` "
              f"registration, Windows runs our copy this way before the desktop shows: the "
              f"time row is what that logon waits for. Windows mapped on the display during "
              f"the silent runs: {mapped}.")
    by_damage = sum(run.get("paint_seen") == "damage" for run in all_runs)
    if by_damage:
        print(f"- In {by_damage} run(s) the window was gone before its pixel could be read; "
              f"the paint is then the time of the drawing that covered the pixel (X DAMAGE).")
    if failed:
        print(f"- {len(failed)} attempt(s) failed and were repeated (bench/out/failed.txt).")


main()
