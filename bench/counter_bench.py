#!/usr/bin/env python3
"""The whole counter, measured from the outside: `hlasatel --headless` fed chip codes on
standard input, against the naive shell announcer (bench/naive_announcer.sh), alternating run
by run on the same database, each with its own display pseudo-terminal and the same sound
device, which plays in real time (bench/paced_pcm.c). Then Hlasatel left alone: wake-ups,
processor time and memory; then, with --announce-bench, the same codes in process with the
display behind a 9600 bit/s line (a pseudo-terminal alone takes bytes at once). Prints one
JSON object of raw figures (milliseconds).

  counter_bench.py --hlasatel BIN --announcer SCRIPT --work DIR --sound-log FILE [--rounds N]
                   [--announce-bench BIN]

Expects the environment of scripts/services/db.sh (HLASATEL_DB_*), and ALSA_CONFIG_PATH naming
the paced device as the default one, logging to --sound-log.
"""
import argparse
import json
import os
import pty
import select
import subprocess
import sys
import threading
import time
import tty
import wave


def mariadb_command():
    return ["mariadb", "--no-defaults", "-S", os.environ["HLASATEL_DB_SOCKET"], "-uroot",
            os.environ["HLASATEL_DB_NAME"]]


def sql(text):
    return subprocess.run(mariadb_command() + ["--batch", "--skip-column-names", "-e", text],
                          check=True, capture_output=True, text=True).stdout


class Display:
    """A pseudo-terminal standing in for the customer display; time-stamps what arrives."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.arrivals = []  # (monotonic ns, byte count)
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            ready, _, _ = select.select([self.master], [], [], 1.0)
            if not ready:
                continue
            try:
                data = os.read(self.master, 4096)
            except OSError:
                time.sleep(0.01)  # nobody has the device open
                continue
            with self.lock:
                self.arrivals.append((time.monotonic_ns(), len(data)))

    def first_after(self, t0):
        with self.lock:
            return next((t for t, _ in self.arrivals if t >= t0), None)


class SoundLog:
    """The paced device's log: starts and stops of playback."""

    def __init__(self, path):
        self.path = path

    def events_after(self, t0):
        events = []
        try:
            with open(self.path) as log:
                for line in log:
                    parts = line.split()
                    if len(parts) >= 2 and int(parts[1]) >= t0:
                        events.append((parts[0], int(parts[1])))
        except FileNotFoundError:
            pass
        return events

    def clips_after(self, t0):
        """(start, stop) of every playback after t0; stop None while it plays."""
        clips = []
        for kind, t in self.events_after(t0):
            if kind == "start" and clips and clips[-1][1] is None:
                continue  # started again after an underrun: the same clip
            if kind == "start":
                clips.append([t, None])
            elif kind == "stop" and clips and clips[-1][1] is None:
                clips[-1][1] = t
        return clips


def clip_seconds(work):
    """Play time of every clip of the voice table, by ident."""
    seconds = {}
    rows = sql("select ident, hex(snd) from tsnd where snd is not null")
    for row in rows.splitlines():
        ident, hexdata = row.split("\t")
        mp3 = os.path.join(work, "clip.mp3")
        wav = os.path.join(work, "clip.wav")
        with open(mp3, "wb") as f:
            f.write(bytes.fromhex(hexdata))
        subprocess.run(["mpg123", "-q", "-w", wav, mp3], check=True)
        with wave.open(wav) as w:
            seconds[ident] = w.getnframes() / w.getframerate()
    return seconds


def phrase(meals, seconds):
    """What announcing the meals plays on purpose: clip seconds, clips, and the waits."""
    clips, play, waits = 0, 0.0, 0.0
    for n, (pieces, ident) in enumerate(meals, 1):
        ks = "kus" if pieces == 1 else "kusy" if pieces in (2, 3, 4) else "kusu"
        words = [ident, "-", "-", str(pieces), ks]
        for i, word in enumerate(words):
            if word == "-":
                waits += 0.1
                continue
            last = n == len(meals) and i == len(words) - 1
            name = word if last or word + "_v" not in seconds else word + "_v"
            if name in seconds:
                clips += 1
                play += seconds[name]
        if n < len(meals):
            waits += 0.3  # the last wait comes after the last clip has stopped
    return clips, play, waits


def diners(count):
    """Chip codes of diners with two or three meals with clips today and no buffet receipt
    (the naive announcer knows no buffet), and those meals (cancelled and zero-piece orders
    are not announced). A diner with a meal whose clip is empty is left out: Hlasatel speaks
    its name with the speech synthesis, the naive announcer says nothing."""
    rows = sql("""
        select tc.cipkod, tobj.kusu, tsn.ident, tsn.snd is null
        from tobjednavky tobj join tchody tch on tobj.chod_id = tch.chod_id
        join tsnd tsn on tch.snd_id = tsn.snd_id
        join tstravnici ts on tobj.stravnik_id = ts.stravnik_id
        join tcipy tc on ts.cip_id = tc.cip_id
        where tobj.datum = curdate()
        and tobj.platne >= 0 and tobj.kusu > 0
        and ts.platnostod <= curdate()
        and (ts.platnostdo >= curdate() or ts.platnostdo is null or ts.platnostdo = '0000-00-00')
        and not exists (select 1 from tuctenky tu
                        where tu.stravnik_id = ts.stravnik_id and tu.datum = curdate())
        order by tc.cipkod, tch.poradichodu""")
    meals, unspoken = {}, set()
    for row in rows.splitlines():
        code, pieces, ident, no_clip = row.split("\t")
        meals.setdefault(code, []).append((int(pieces), ident))
        if no_clip == "1":
            unspoken.add(code)
    chosen = [(c, m) for c, m in meals.items() if 2 <= len(m) <= 3 and c not in unspoken]
    return chosen[:count]


def write_ini(home, display, termid, condition=""):
    """The program folder's settings: the database of the environment, the display, the
    counts of terminal termid (0: none) filtered by condition."""
    os.makedirs(home, exist_ok=True)
    with open(os.path.join(home, "Hlasatel.ini"), "w", encoding="cp1250", newline="\r\n") as ini:
        ini.write("[Setup]\nKusPol=0\nKusPolF=#ident#\nFormat=#ident# - - #pocet# $ks\n"
                  f"DataSource={os.environ['HLASATEL_DB_DSN']}\nVydFormat=jizvydano - #ident#\n"
                  f"CipKod=\nDispCom={display.path}\nUseDisp=1\nTermid={termid}\n"
                  f"SQLF={condition}\n")


def wait_until(predicate, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.01)
    return False


def announce(program, code, clips, sound):
    """Sends one code; (ms to the first display byte, ms to the sound, ms to the last stop)."""
    sql("update tobjednavky tobj join tstravnici ts on tobj.stravnik_id = ts.stravnik_id "
        "join tcipy tc on ts.cip_id = tc.cip_id set tobj.VydanoKusu = 0 "
        f"where tc.cipkod = '{code}' and tobj.datum = curdate()")
    time.sleep(0.3)
    t0 = time.monotonic_ns()
    program["process"].stdin.write((code + "\n").encode())
    program["process"].stdin.flush()
    done = wait_until(lambda: len(sound.clips_after(t0)) >= clips and
                      sound.clips_after(t0)[-1][1] is not None, 60)
    # Quiet for longer than any wait of an announcement: the last wait and the marking are over.
    while done and time.monotonic_ns() - sound.events_after(t0)[-1][1] < 1.5e9:
        time.sleep(0.1)
    program["announced"] = program.get("announced", 0) + 1
    if "finished" in program:
        wait_until(lambda: program["finished"]() >= program["announced"], 60)
    played = sound.clips_after(t0)
    if not done or len(played) != clips:
        # A round left out would hide a fault of either program: the whole run fails.
        sys.exit(f"counter_bench: {program['name']} played {len(played)} clips instead of "
                 f"{clips} for {code}")
    display = program["display"].first_after(t0)
    ms = lambda t: (t - t0) / 1e6
    return {"display": ms(display) if display else None, "sound": ms(played[0][0]),
            "end": ms(played[-1][1])}


def thread_switches(pid):
    """Per thread: its name and its voluntary plus involuntary context switches (each one a
    wake-up)."""
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as status:
                fields = dict(line.split(":", 1) for line in status if ":" in line)
            threads[tid] = (fields["Name"].strip(), int(fields["voluntary_ctxt_switches"]) +
                            int(fields["nonvoluntary_ctxt_switches"]))
        except FileNotFoundError:
            pass  # the thread ended meanwhile
    return threads


def process_figures(pid):
    """Context switches of all threads, processor ticks, resident memory (KiB)."""
    switches = sum(count for _, count in thread_switches(pid).values())
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    rss = 0
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
    return switches, ticks, rss


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--hlasatel", required=True)
    parser.add_argument("--announcer", required=True)
    parser.add_argument("--announce-bench", help="bench_announce: the display at 9600 bit/s")
    parser.add_argument("--work", required=True)
    parser.add_argument("--sound-log", required=True)
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--idle-seconds", type=float, default=10)
    args = parser.parse_args()

    home = os.path.join(args.work, "home")
    os.makedirs(home, exist_ok=True)
    sound = SoundLog(args.sound_log)
    seconds = clip_seconds(args.work)
    codes = diners(5)
    if not codes:
        sys.exit("counter_bench: no diner with two or three meals today")

    hlasatel_display, peer_display = Display(), Display()
    write_ini(home, hlasatel_display, termid=0)
    err = open(os.path.join(args.work, "programs.err"), "w", buffering=1)
    hlasatel = {"name": "hlasatel", "display": hlasatel_display, "process": subprocess.Popen(
        [args.hlasatel, "--home", home, "--headless"], stdin=subprocess.PIPE, stderr=err)}
    peer = {"name": "peer", "display": peer_display, "process": subprocess.Popen(
        ["bash", args.announcer, peer_display.path] + mariadb_command(),
        stdin=subprocess.PIPE, stderr=err)}
    # The naive announcer says when it is done with a code (on standard error).
    errors = os.path.join(args.work, "programs.err")
    peer["finished"] = lambda: open(errors).read().count("done ")
    # The naive announcer takes its clips out of the database first.
    if not wait_until(lambda: "ready" in open(errors).read(), 60):
        sys.exit("counter_bench: the naive announcer did not start")
    time.sleep(3)  # start-up and the greeting

    results = {"hlasatel": [], "peer": []}
    for round_ in range(args.rounds):
        code, meals = codes[round_ % len(codes)]
        clips, play, waits = phrase(meals, seconds)
        order = [hlasatel, peer] if round_ % 2 == 0 else [peer, hlasatel]
        for program in order:
            r = announce(program, code, clips, sound)
            r["overhead_per_clip"] = (r["end"] - (play + waits) * 1000) / clips
            results[program["name"]].append(r)

    peer["process"].stdin.close()
    peer["process"].wait(10)
    # Left alone: the idle refresh after the last announcement has come and gone.
    time.sleep(7)
    pid = hlasatel["process"].pid
    before = process_figures(pid)
    time.sleep(args.idle_seconds)
    after = process_figures(pid)
    hz = os.sysconf("SC_CLK_TCK")
    results["idle"] = {
        "wakeups_per_s": (after[0] - before[0]) / args.idle_seconds,
        "cpu_percent": (after[1] - before[1]) / hz / args.idle_seconds * 100,
        "rss_mib": after[2] / 1024}
    hlasatel["process"].stdin.close()
    try:
        hlasatel["process"].wait(10)
    except subprocess.TimeoutExpired:
        hlasatel["process"].kill()
    if args.announce_bench:
        # The same codes through the data module in process, its display behind a paced line.
        out = subprocess.run([args.announce_bench, home, args.sound_log] +
                             [code for code, _ in codes] * max(1, args.rounds // len(codes)),
                             capture_output=True, text=True, timeout=900)
        err.write(out.stderr)
        results["in_process"] = json.loads(out.stdout) if out.returncode == 0 else None
    print(json.dumps(results))


if __name__ == "__main__":
    main()
