#!/usr/bin/env python3
"""Prints the table of scripts/bench.sh from the raw figures its benchmarks left in RUN-DIR:
medians and ranges, the reference measured in the same run, their ratio (ours over the
reference: below 1 is better), the goal, and where it was measured: in the process (a
benchmark program calling Hlasatel's code) or outside it (the program fed codes, its sound
device, display and /proc watched).

  bench_table.py RUN-DIR
"""
import json
import os
import statistics
import sys


def load(run, name):
    path = os.path.join(run, name)
    if not os.path.exists(path) or os.path.getsize(path) == 0:
        return None
    with open(path) as f:
        return json.load(f)


def gbench(data, name):
    """Real time in ms and counters of the Google Benchmark entry of that name (and any
    arguments)."""
    if not data:
        return None
    for b in data["benchmarks"]:
        if b["name"] == name or b["name"].startswith(name + "/"):
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
            return dict(b, ms=b["real_time"] * scale)
    return None


def spread(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    ordered = sorted(values)
    p95 = percentile(ordered, 0.95)
    return {"median": statistics.median(values), "min": ordered[0], "max": ordered[-1],
            "p95": p95}


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p * (len(ordered) - 1))))]


def cell(s, key="median"):
    if s is None:
        return "n/a"
    return f"{s[key]:.1f} ({s['min']:.1f}–{s['max']:.1f})"


def main():
    run = sys.argv[1]
    rows = []  # (what, ours, reference, ratio, goal, where)

    counter = load(run, "counter.json")
    if counter:
        for key, what in (("display", "code → first display byte, ms"),
                          ("sound", "code → sound device started, ms"),
                          ("overhead_per_clip", "per-clip overhead beyond the waits, ms")):
            ours = spread(r[key] for r in counter["hlasatel"])
            peer = spread(r[key] for r in counter["peer"])
            ratio = f"{ours['median'] / peer['median']:.2f}×" if ours and peer else "n/a"
            goal = ""
            rows.append((what, cell(ours), cell(peer) + " naive shell", ratio, goal, "outside"))

        # Measured inside the process: no reference of the same kind, so no ratio.
        in_process = counter.get("in_process")
        for key, what in (("paced_9600", "code → sound, display at 9600 bit/s, ms"),
                          ("bare_pty", "code → sound, display on a bare pty, ms")):
            ours = spread(in_process[key]["sound"]) if in_process else None
            goal = "≤ 5 ms" if key == "paced_9600" else ""
            rows.append((what, cell(ours), "", "", goal, "in process"))

    for diners in sorted(int(f[5:-5]) for f in os.listdir(run)
                         if f.startswith("data_") and f.endswith(".json")):
        data = load(run, f"data_{diners}.json")
        select1 = gbench(data, "BM_ReferenceSelectOne")
        for name, what in (("BM_CountsQuery", "counts refresh query"),
                           ("BM_CountsQueryWithoutItsIndex", "the same without its index")):
            counts = gbench(data, name)
            if counts and select1:
                rows.append((f"{what}, {diners} diners, ms", f"{counts['ms']:.2f}",
                             f"{select1['ms']:.2f} select 1",
                             f"{counts['ms'] / select1['ms']:.1f}×", "", "in process"))

    record = load(run, "record.json")
    if record:
        for key, what in (("speech", "recording stop during speech, ms"),
                          ("skipped_silence", "recording stop during skipped silence, ms")):
            s = spread(record[key])
            rows.append((what, cell(s) + f", p95 {s['p95']:.1f}", "200 ms stage block",
                         f"{s['p95'] / 200:.2f}×", "p95 ≤ 50 ms", "in process"))

    if counter:
        idle = counter["idle"]
        rows.append(("idle wake-ups, headless, per s", f"{idle['wakeups_per_s']:.2f}", "",
                     "", "≤ 1", "outside"))
        rows.append(("idle processor time, headless, %", f"{idle['cpu_percent']:.3f}", "", "",
                     "≤ 0.02", "outside"))
        rows.append(("idle resident memory, headless, MiB", f"{idle['rss_mib']:.1f}", "", "",
                     "unchanged (31)", "outside"))

    busy = load(run, "busy.json")
    if busy:
        orders = f"{busy['orders'] / 1e6:.1f}M orders"
        lead_in = statistics.median(r["lead_in"] for r in busy["at_random"])
        for key, what in (("loud", "code → first loud sample"),
                          ("start", "code → sound device started")):
            at_random = [r[key] for r in busy["at_random"]]
            rows.append((f"{what}, counts on, {orders}, ms",
                         f"p50 {percentile(at_random, 0.5):.1f}, "
                         f"p90 {percentile(at_random, 0.9):.1f}, max {max(at_random):.1f}",
                         f"{lead_in:.1f} first clip's lead-in", "",
                         "p90 ≤ 15 ms" if key == "loud" else "", "outside"))
        refresh = spread(r["start"] for r in busy["during_refresh"])
        rows.append(("code read as a counts refresh begins → device started, ms", cell(refresh),
                     "", "", "", "outside"))
        idle = busy["window_idle"]
        rows.append(("idle wake-ups, window, counts off, per s", f"{idle['wakeups_per_s']:.2f}",
                     "", "", "≤ 1", "outside"))

    mp3 = load(run, "mp3.json")
    decode, mpg123 = gbench(mp3, "BM_MP3InDecode"), gbench(mp3, "BM_Mpg123Program")
    if decode and mpg123:
        rows.append(("MP3 decode of a 120 s clip, ms", f"{decode['ms']:.0f}",
                     f"{mpg123['ms']:.0f} mpg123", f"{decode['ms'] / mpg123['ms']:.2f}×", "≤ 1.0×",
                     "in process"))
    encode, lame = gbench(mp3, "BM_MP3OutEncode"), gbench(mp3, "BM_LameProgram")
    if encode and lame:
        rows.append(("MP3 encode of a 120 s clip, ms", f"{encode['ms']:.0f}",
                     f"{lame['ms']:.0f} lame", f"{encode['ms'] / lame['ms']:.2f}×", "≤ 1.0×",
                     "in process"))

    header = ("", "Hlasatel: median (range)", "reference", "ratio", "goal", "measured")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(6)]
    for r in [header] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
    print("ratio: Hlasatel over the reference of the same run (below 1 is faster); "
          "ranges are min–max.")
    if busy:
        threads = sorted(busy["window_idle"]["threads"].items())
        print("window idle wake-ups per thread, per s: " +
              ", ".join(f"{name} {n}" for name, n in threads))


if __name__ == "__main__":
    main()
