"""Prints the benchmark's Markdown table from bench/out/sizes.txt and
bench/out/results.txt (one line per run: ROLE key=value ...), see run.sh."""
import statistics
import sys

ROLES = ("ours", "peer", "floor")
PAUSES_MS = {"ours": 1000 + 12 * 100, "peer": 0, "floor": 0}


def read_pairs(path):
    pairs = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, sep, value = line.rstrip("\n").partition("=")
            if sep:
                pairs[key] = value
    return pairs


def read_runs(path):
    runs = {role: [] for role in ROLES}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if not fields or fields[0] not in runs:
                continue
            runs[fields[0]].append(dict(field.split("=", 1) for field in fields[1:]))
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
    runs = read_runs(sys.argv[2])
    failed = open(sys.argv[3], encoding="utf-8").read().splitlines() if len(sys.argv) > 3 else []
    n = lambda key: int(sizes[key])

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
    start = [spread([float(run["paint_ms"]) for run in runs[r]]) for r in ROLES]
    rows.append(("Start: process start → first paint (ms)", start))
    run_ms = [spread([float(run["done_ms"]) - PAUSES_MS[r] for run in runs[r]]) for r in ROLES]
    rows.append(("Run: process start → finished view, minus the program's pauses (ms)", run_ms))
    memory = [spread([int(run["maxrss_kb"]) / 1024 for run in runs[r]], 1) for r in ROLES]
    rows.append(("Peak resident memory of the process (MiB)", memory))

    counts = "/".join(str(len(runs[r])) for r in ROLES)
    print(f"Benchmark of {sizes['date']}: {sizes['nproc']} × {sizes['cpu']}, "
          f"{sizes['wine']} on Xvfb, {sizes['nsis']} (makensis); "
          f"runs per program (ours/peer/floor): {counts}; load average "
          f"{sizes['load']} at the start of the runs, {sizes.get('load_end', '?')} at their end.")
    print()
    print("| Figure | Ours | Peer (NSIS) | Floor | Ours/peer | Ours/floor |")
    print("|---|--:|--:|--:|--:|--:|")
    for name, cells in rows:
        ours, peer, floor = cells
        print(f"| {name} | {ours[0]} | {peer[0]} | {floor[0]} "
              f"| {ratio(ours[1], peer[1])} | {ratio(ours[1], floor[1])} |")
    print()

    tick = statistics.median(float(run["tick_ms"]) for r in ROLES for run in runs[r])
    pixel = statistics.median(float(run["getimage_us"]) for r in ROLES for run in runs[r])
    # Ours and the peer are sampled until they are killed; the floor ends
    # between two samples.
    hwm_gap = max((abs(int(run["hwm_kb"]) - int(run["maxrss_kb"])) / int(run["maxrss_kb"])
                   for r in ("ours", "peer") for run in runs[r]), default=0)
    print(f"- Times are medians (min–max) of the runs, memory likewise; ratios are of medians. "
          f"Only the x64 exes run (this kernel runs no 32-bit code).")
    print(f"- Sizes: ours {n('ours_x86'):,} / {n('ours_x64'):,} bytes (x86/x64) carrying "
          f"{n('pack_bytes'):,} bytes of pack (the 13 files of payload/pack) and "
          f"{n('ours_other_res_x64'):,} bytes of other resources (window description with "
          f"its logo, icon, version, manifest; x64), which count in its overhead; "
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
          f"(Wine's DLLs included); VmHWM, sampled every tick until ours and the peer are "
          f"killed, agrees within {hwm_gap * 100:.1f} %.")
    by_damage = sum(run.get("paint_seen") == "damage" for r in ROLES for run in runs[r])
    if by_damage:
        print(f"- In {by_damage} run(s) the window was gone before its pixel could be read; "
              f"the paint is then the time of the drawing that covered the pixel (X DAMAGE).")
    if failed:
        print(f"- {len(failed)} attempt(s) failed and were repeated (bench/out/failed.txt).")


main()
