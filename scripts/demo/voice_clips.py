#!/usr/bin/env python3
"""Completes the canteen's voice clips in the table tsnd: synthesised with espeak-ng's Czech
voice and encoded with LAME.

Every clip row without a clip gets the spoken name of its course or stock item (or its
identifier); the numbers 0-20, "kus", "kusy", "kusu" and "jizvydano" are added when missing,
with in-sentence "_v" variants of the small numbers and of "kus"/"kusy" (spoken a little
faster). Clips already stored are left alone. One course's clip is left out on purpose
(LEFT_OUT), so the demo lets the speech synthesis say that word.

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
LEFT_OUT = "rizoto"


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
    rows = sql(mariadb, "select t.ident, coalesce(min(ch.chodtxt), min(sk.nazev), t.ident), "
                        "max(t.snd is not null and length(t.snd) > 0) "
                        "from tsnd t left join tchody ch on ch.snd_id = t.snd_id "
                        "left join sklad sk on sk.id_snd = t.snd_id group by t.ident;")
    stored = set()
    for line in rows.splitlines():
        ident, name, has_clip = (line.split("\t") + ["", ""])[:3]
        if not ident or ident == "NULL":
            continue
        if has_clip == "1":
            stored.add(ident)
        clips[ident] = (name or ident, 165)
    for n, word in enumerate(NUMBERS):
        clips.setdefault(str(n), (word, 165))
    for ident, word in WORDS.items():
        clips.setdefault(ident, (word, 165))
    for ident in VARIANTS:
        clips.setdefault(ident + "_v", (clips[ident][0], 200))

    statements = []
    for ident, (text, speed) in sorted(clips.items()):
        if ident in stored or ident in (LEFT_OUT, LEFT_OUT + "_v"):
            continue
        data = synthesise(workdir, ident, text, speed).hex()
        q = quote(ident)
        statements.append(f"update tsnd set snd = x'{data}' where ident = {q} "
                          "and (snd is null or length(snd) = 0);")
        statements.append(f"insert into tsnd (ident, snd) select {q}, x'{data}' from dual "
                          f"where not exists (select 1 from tsnd where ident = {q});")
    made = len(statements) // 2
    statements.append(f"update tsnd set snd = null where ident in ({quote(LEFT_OUT)}, "
                      f"{quote(LEFT_OUT + '_v')});")
    sql(mariadb, "\n".join(statements))
    print(f"voice: {made} clips synthesised, {len(stored)} kept, "
          f"'{LEFT_OUT}' left out for the speech synthesis")


if __name__ == "__main__":
    main()
