#!/usr/bin/env python3
"""report.py SOAK-DIR TERMINALS MINUTES: the figures of a soak run (scripts/soak.sh) and its
verdict. Each item line a display showed (row 1, "<name> <n>ks", "VYD " before an item handed
out before) belongs to the chip read last before it on that terminal; a line without "VYD "
announces the item as handed out now, unless the display's row 2 said "CHYBA - NEVYDAVAT"
right after it (its mark failed: the item is not spoken and not to be handed out). For every
chip read, the database says how many items
it has and how many are marked:
  doubled  items announced as handed out now more often than the chip has items
  lost     items announced as handed out now that are not marked
A terminal still reads when its last chip, read after every fault, was shown or reported.
Exit status 1 when anything is lost or doubled, a process died or stopped reading, memory
grew after the warm-up or a log folder grew beyond bounds."""
import collections
import glob
import os
import re
import sys

ITEM_LINE = re.compile(r"-?\d+ks$")
ROW1 = b"\x1b\x6c\x01\x01\x18"
REFUSED = "CHYBA - NEVYDAVAT".encode("cp1250")
RSS_GROWTH_MB = 5
LOG_LIMIT_KB = 10 * 1024


def display_lines(folder):
    """(offset, text) of every item line the terminal's displays received, in order."""
    data = b"".join(open(f, "rb").read()
                    for f in sorted(glob.glob(os.path.join(folder, "display*.raw")),
                                    key=lambda f: int(re.sub(r"\D", "", os.path.basename(f)))))
    lines = []
    pos = data.find(ROW1)
    while pos >= 0:
        start = pos + len(ROW1)
        end = start
        while end < len(data) and data[end] >= 0x20:
            end += 1
        text = data[start:end].decode("cp1250", "replace").rstrip()
        following = data.find(ROW1, end)
        refused = REFUSED in data[end:following if following >= 0 else len(data)]
        if ITEM_LINE.search(text) and not refused:
            lines.append((pos, text))
        pos = following
    return lines


def reads(folder):
    """(offset, code, stderr lines before it for the probe, else None) of every read."""
    result = []
    path = os.path.join(folder, "reads.log")
    if os.path.exists(path):
        for line in open(path):
            parts = line.split()
            result.append((int(parts[2]), parts[1], int(parts[4]) if len(parts) > 4 else None))
    return result


def alive(folder):
    try:
        pid = int(open(os.path.join(folder, "hlasatel.pid")).read())
        with open("/proc/%d/status" % pid) as status:
            return "State:\tZ" not in status.read()
    except (OSError, ValueError):
        return False


def folder_kb(path):
    total = 0
    for base, _, files in os.walk(path):
        for f in files:
            total += os.path.getsize(os.path.join(base, f))
    return total // 1024


def main():
    soak, terminals, minutes = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    items = collections.Counter()
    marked = collections.Counter()
    for line in open(os.path.join(soak, "marks.tsv")):
        code, count, done = line.split("\t")
        items[code] += int(count)
        marked[code] += int(done or 0)

    rss = collections.defaultdict(list)
    for line in open(os.path.join(soak, "rss.log")):
        second, terminal, kb = map(int, line.split())
        if kb:
            rss[terminal].append((second, kb))
    warm = minutes * 60 * 0.25

    fresh = collections.Counter()
    rows = []
    failures = []
    for t in range(terminals):
        folder = os.path.join(soak, "t%d" % t)
        chip_reads = reads(folder)
        shown = display_lines(folder)
        new = again = 0
        answered = set()  # reads the display answered
        for offset, text in shown:
            # Every announcement starts with a clear, so its first line lies after the read's
            # offset; a line right at it is the end of an announcement still running then.
            owner = [r for r in chip_reads if r[0] < offset]
            if not owner:
                continue
            answered.add(len(owner) - 1)
            if text.startswith("VYD "):
                again += 1
            else:
                new += 1
                fresh[owner[-1][1]] += 1
        errors_log = open(os.path.join(folder, "stderr.log"), errors="replace").readlines()
        errors = sum(1 for line in errors_log if line.startswith("CHYBA"))
        # Still reading: the last chip, read after every fault, was shown or reported.
        hears = bool(chip_reads) and chip_reads[-1][2] is not None and (
            len(chip_reads) - 1 in answered or len(errors_log) > chip_reads[-1][2])
        samples = rss[t]
        after = [kb for second, kb in samples if second >= warm] or [0]
        growth = (after[-1] - after[0]) / 1024
        logs = folder_kb(os.path.join(folder, "home", "LOGS"))
        rows.append((t, len(chip_reads), new, again, errors, alive(folder), hears,
                     after[0] / 1024, after[-1] / 1024, growth, logs))
        if not alive(folder):
            failures.append("terminal %d died" % t)
        if not hears:
            failures.append("terminal %d stopped reading (no answer to its last chip)" % t)
        if growth > RSS_GROWTH_MB:
            failures.append("terminal %d grew by %.1f MB after the warm-up" % (t, growth))
        if logs > LOG_LIMIT_KB:
            failures.append("terminal %d logs hold %d kB" % (t, logs))

    doubled = sum(max(0, n - items[c]) for c, n in fresh.items())
    lost = sum(max(0, min(n, items[c]) - marked[c]) for c, n in fresh.items())
    if doubled:
        failures.append("%d items announced as handed out twice" % doubled)
    if lost:
        failures.append("%d announced items not marked" % lost)

    print("%-4s %6s %6s %6s %7s %6s %6s %8s %8s %7s %8s" % (
        "term", "reads", "new", "VYD", "errors", "alive", "hears", "rss MB", "end MB", "growth",
        "logs kB"))
    for r in rows:
        print("%-4d %6d %6d %6d %7d %6s %6s %8.1f %8.1f %7.1f %8d" % (
            r[0], r[1], r[2], r[3], r[4], "yes" if r[5] else "NO", "yes" if r[6] else "NO",
            r[7], r[8], r[9], r[10]))
    announced = sum(fresh.values())
    print("chips announced %d, items announced as handed out now %d; doubled %d, lost %d"
          % (len(fresh), announced, doubled, lost))
    for failure in failures:
        print("FAIL: " + failure)
    if not failures:
        print("soak: all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
