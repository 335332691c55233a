#!/usr/bin/env python3
"""A busy counter at a big canteen, measured from outside the process: `hlasatel --headless`
with the counts on (Termid set, refreshed by the program every 10 s and after each
announcement) is fed chip codes on standard input, and the time from a code to the first loud
sample at the paced sound device (bench/paced_pcm.c, its "loud" lines) is taken: for codes
sent at random moments, and for codes sent just as a counts refresh began (the refresh clears
the display before its query, which the display's pseudo-terminal sees). Then the window,
under the X display of DISPLAY, with the counts off and nothing recording: its wake-ups
across all threads. Prints one JSON object of raw figures (milliseconds).

  busy_counter.py --hlasatel BIN --work DIR --sound-log FILE [--codes N] [--refresh-codes N]
                  [--idle-seconds S]

Expects the environment of scripts/services/db.sh (HLASATEL_DB_*) on a canteen with today's
orders, DISPLAY for the window, and ALSA_CONFIG_PATH naming the paced device as the default
one, logging to --sound-log.
"""
import argparse
import json
import os
import random
import subprocess
import sys
import time

from counter_bench import (Display, SoundLog, diners, sql, thread_switches, wait_until,
                           write_ini)


# A filter condition as the filter dialog builds it: every category.
CONDITION = "AND ts.kategorie_id IN (1,2,3,4) "


def first_after(sound, t0, kind):
    return next((t for k, t in sound.events_after(t0) if k == kind), None)


def first_sound(program, code, sound):
    """Sends one code; ms to the sound device's start, to the first loud sample, and the first
    clip's own lead-in of silence between them. Returns when the announcement is over."""
    sql("update tobjednavky tobj join tstravnici ts on tobj.stravnik_id = ts.stravnik_id "
        "join tcipy tc on ts.cip_id = tc.cip_id set tobj.VydanoKusu = 0 "
        f"where tc.cipkod = '{code}' and tobj.datum = curdate()")
    t0 = time.monotonic_ns()
    program.stdin.write((code + "\n").encode())
    program.stdin.flush()
    if not wait_until(lambda: first_after(sound, t0, "loud") is not None, 30):
        sys.exit(f"busy_counter: no sound for {code}")
    # Quiet for longer than any wait of an announcement: it is over.
    while time.monotonic_ns() - sound.events_after(t0)[-1][1] < 1.5e9:
        time.sleep(0.1)
    start, loud = first_after(sound, t0, "start"), first_after(sound, t0, "loud")
    return {"start": (start - t0) / 1e6, "loud": (loud - t0) / 1e6,
            "lead_in": (loud - start) / 1e6}


def counts_refresh_begins(display, seconds):
    """Waits for the display's next write while no announcement runs: a counts refresh."""
    t0 = time.monotonic_ns()
    return wait_until(lambda: display.first_after(t0) is not None, seconds)


def busy(args, sound):
    display = Display()
    home = os.path.join(args.work, "busy-home")
    write_ini(home, display, termid=1, condition=CONDITION)
    err = open(os.path.join(args.work, "busy.err"), "w")
    program = subprocess.Popen([args.hlasatel, "--home", home, "--headless"],
                               stdin=subprocess.PIPE, stderr=err)
    codes = [code for code, _ in diners(args.codes + args.refresh_codes)]
    if len(codes) < args.codes + args.refresh_codes:
        sys.exit("busy_counter: too few diners with meals today")
    rng = random.Random(1)
    try:
        time.sleep(7)  # start-up, the greeting and the first counts
        at_random, during_refresh = [], []
        for code in codes[:args.codes]:
            time.sleep(rng.uniform(0, 10))  # anywhere in the 10 s between timer refreshes
            at_random.append(first_sound(program, code, sound))
        for code in codes[args.codes:]:
            if not counts_refresh_begins(display, 15):
                sys.exit("busy_counter: the counts were not refreshed within 15 s")
            during_refresh.append(first_sound(program, code, sound))
    finally:
        program.stdin.close()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
    return {"at_random": at_random, "during_refresh": during_refresh}


def window_idle(args):
    display = Display()
    home = os.path.join(args.work, "idle-home")
    write_ini(home, display, termid=0)
    err = open(os.path.join(args.work, "idle.err"), "w")
    program = subprocess.Popen([args.hlasatel, "--home", home], stdin=subprocess.DEVNULL,
                               stderr=err)
    try:
        time.sleep(8)  # start-up and the greeting's idle refresh
        before = thread_switches(program.pid)
        time.sleep(args.idle_seconds)
        after = thread_switches(program.pid)
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
    per_thread = {}
    for tid, (name, count) in after.items():
        woke = count - before.get(tid, (name, 0))[1]
        per_thread[name] = per_thread.get(name, 0) + woke / args.idle_seconds
    return {"wakeups_per_s": sum(per_thread.values()),
            "threads": {n: round(v, 2) for n, v in per_thread.items() if v >= 0.05}}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--hlasatel", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--sound-log", required=True)
    parser.add_argument("--codes", type=int, default=20, help="codes sent at random moments")
    parser.add_argument("--refresh-codes", type=int, default=5,
                        help="codes sent as a counts refresh begins")
    parser.add_argument("--idle-seconds", type=float, default=20)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    results = busy(args, SoundLog(args.sound_log))
    results["window_idle"] = window_idle(args)
    results["orders"] = int(sql("select count(*) from tobjednavky"))
    print(json.dumps(results))


if __name__ == "__main__":
    main()
