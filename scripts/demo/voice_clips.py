#!/usr/bin/env python3
"""Synthesises the canteen's voice clips with espeak-ng's Czech voice, encodes them with LAME
and stores them into the table tsnd.

Every clip identifier already in tsnd gets the spoken name of its course or stock item; the
numbers 0-20, "kus", "kusy", "kusu" and "jizvydano" are added, with in-sentence "_v" variants
of the numbers and of "kusy" (spoken a little faster, without the falling end).

usage: voice_clips.py WORKDIR MARIADB-COMMAND...
"""
import os
import subprocess
import sys

NUMBERS = ["nula", "jedna", "dva", "tři", "čtyři", "pět", "šest", "sedm", "osm", "devět",
           "deset", "jedenáct", "dvanáct", "třináct", "čtrnáct", "patnáct", "šestnáct",
           "sedmnáct", "osmnáct", "devatenáct", "dvacet"]
WORDS = {"kus": "kus", "kusy": "kusy", "kusu": "kusů", "jizvydano": "již vydáno"}
VARIANTS = ["1", "2", "3", "4", "5", "kusy", "kus"]


def sql(mariadb, text):
    return subprocess.run(mariadb + ["--batch", "--skip-column-names"], input=text.encode(),
                          check=True, capture_output=True).stdout.decode()


def synthesise(workdir, ident, text, speed):
    wav = os.path.join(workdir, ident + ".wav")
    mp3 = os.path.join(workdir, ident + ".mp3")
    subprocess.run(["espeak-ng", "-v", "cs", "-s", str(speed), "-w", wav, text], check=True)
    subprocess.run(["lame", "--quiet", "-b", "96", wav, mp3], check=True)
    os.remove(wav)
    with open(mp3, "rb") as f:
        return f.read()


def quote(text):
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


def main():
    workdir, mariadb = sys.argv[1], sys.argv[2:]
    os.makedirs(workdir, exist_ok=True)
    clips = {}
    rows = sql(mariadb, "select t.ident, coalesce(min(ch.chodtxt), min(sk.nazev), t.ident) "
                        "from tsnd t left join tchody ch on ch.snd_id = t.snd_id "
                        "left join sklad sk on sk.id_snd = t.snd_id group by t.ident;")
    for line in rows.splitlines():
        ident, _, name = line.partition("\t")
        if ident and ident != "NULL":
            clips[ident] = (name or ident, 165)
    for n, word in enumerate(NUMBERS):
        clips.setdefault(str(n), (word, 165))
    for ident, word in WORDS.items():
        clips.setdefault(ident, (word, 165))
    for ident in VARIANTS:
        clips.setdefault(ident + "_v", (clips[ident][0], 200))

    statements = []
    for ident, (text, speed) in sorted(clips.items()):
        data = synthesise(workdir, ident, text, speed).hex()
        q = quote(ident)
        statements.append(f"update tsnd set snd = x'{data}' where ident = {q};")
        statements.append(f"insert into tsnd (ident, snd) select {q}, x'{data}' from dual "
                          f"where not exists (select 1 from tsnd where ident = {q});")
    sql(mariadb, "\n".join(statements))
    print(f"voice: {len(clips)} clips in tsnd")


if __name__ == "__main__":
    main()
