#!/usr/bin/env python3
"""Writes SQL that fills an empty canteen database (scripts/db/schema.sql) with a realistic
canteen: diners with chips, a year of orders up to and including today, buffet receipts with
their movements, payments, voice clips and the serving terminals' courses.

  gen_canteen.py [--diners N] [--days N] [--terminals N] [--date YYYY-MM-DD] [--seed N]
                 [--clips-dir DIR] [--with-schema] > canteen.sql
  mariadb DBNAME < canteen.sql

Today's orders and receipts are left not handed out, so every diner who ordered can be
announced. With --clips-dir, each voice clip's MP3 is read from DIR/<ident>.mp3 when present.
The chip code of diner i is the 8 hex digits of 0x10000000 + i (the first is 10000001).
"""
import argparse
import datetime
import os
import random
import sys

BATCH = 5000

# What each clip ident says (for synthesised demo clips).
SPOKEN = {"polevka": "polévka", "rizek": "kuřecí řízek", "svickova": "svíčková",
          "rizoto": "rizoto", "salat": "salát", "moucnik": "moučník", "bageta": "bageta",
          "rohlik": "rohlík", "kava": "káva", "voda": "minerálka", "jogurt": "jogurt",
          "kus": "kus", "kusy": "kusy", "kusu": "kusů"}

COURSES = [
    # chod_id, name, shortcut, number, order, clip ident
    (1, "Polévka", "P", 1, 1, "polevka"),
    (2, "Kuřecí řízek", "H1", 2, 2, "rizek"),
    (3, "Svíčková na smetaně", "H2", 3, 3, "svickova"),
    (4, "Zeleninové rizoto", "H3", 4, 4, "rizoto"),
    (5, "Salát", "S", 5, 5, "salat"),
    (6, "Moučník", "M", 6, 6, "moucnik"),
    (7, "Ovocný čaj", "N", 7, 7, None),
]
STOCK = [
    # id, name, buffet group, price, clip ident
    (1, "Bageta šunková", 1, 45, "bageta"),
    (2, "Rohlík", 1, 4, "rohlik"),
    (3, "Káva", 2, 25, "kava"),
    (4, "Minerálka", 2, 18, "voda"),
    (5, "Jogurt", 3, 19, "jogurt"),
    (6, "Žvýkačky", 3, 15, None),
]
NUMBER_WORDS = [str(n) for n in range(1, 11)] + ["kus", "kusy", "kusu"]
SURNAMES = ["Novák", "Svoboda", "Novotný", "Dvořák", "Černý", "Procházka", "Kučera",
            "Veselý", "Horák", "Němec", "Pokorný", "Marek", "Pospíšil", "Hájek", "Jelínek"]
FIRST_NAMES = ["Jan", "Petr", "Jiří", "Pavel", "Martin", "Tomáš", "Eva", "Marie", "Jana",
               "Hana", "Lucie", "Kateřina", "Lenka", "Věra", "Alena"]
CATEGORIES = ["Zaměstnanci", "Důchodci", "Cizí", "Studenti"]


def sql_text(value):
    if value is None:
        return "NULL"
    if isinstance(value, bytes):
        return "X'" + value.hex() + "'" if value else "''"
    if isinstance(value, (int, float)):
        return str(value)
    if isinstance(value, datetime.date):
        return "'" + value.isoformat() + "'"
    return "'" + str(value).replace("\\", "\\\\").replace("'", "''") + "'"


class Writer:
    def __init__(self, out):
        self.out = out

    def insert(self, table, columns, rows):
        rows = list(rows)
        for start in range(0, len(rows), BATCH):
            chunk = rows[start:start + BATCH]
            values = ",\n  ".join("(" + ", ".join(sql_text(v) for v in row) + ")"
                                  for row in chunk)
            self.out.write("INSERT INTO %s (%s) VALUES\n  %s;\n" % (table, ", ".join(columns),
                                                                  values))


def clip_idents():
    return [c[5] for c in COURSES if c[5]] + [s[4] for s in STOCK if s[4]] + NUMBER_WORDS


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--diners", type=int, default=300)
    parser.add_argument("--days", type=int, default=365, help="days of history before today")
    parser.add_argument("--terminals", type=int, default=2)
    parser.add_argument("--date", type=datetime.date.fromisoformat, default=datetime.date.today(),
                        help="the day taken as today")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--clips-dir")
    parser.add_argument("--with-schema", action="store_true",
                        help="write the schema before the data")
    parser.add_argument("--list-clips", action="store_true",
                        help="only list the clip idents and what each says, tab-separated")
    args = parser.parse_args()
    if args.list_clips:
        for ident in clip_idents():
            for name in (ident, ident + "_v"):
                print("%s\t%s" % (name, SPOKEN.get(ident, ident)))
        return
    if args.diners < 1 or args.days < 0 or args.terminals < 1:
        parser.error("sizes must be positive")

    rng = random.Random(args.seed)
    out = sys.stdout
    w = Writer(out)
    if args.with_schema:
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "schema.sql"),
                  encoding="utf-8") as schema:
            out.write(schema.read())
    out.write("SET NAMES utf8mb4;\nSET autocommit = 0;\n")
    today = args.date

    w.insert("tkategorie", ["kategorie_id", "kategorietxt"],
             [(i + 1, name) for i, name in enumerate(CATEGORIES)])
    w.insert("tskupiny", ["skupina_id", "skupinatxt"],
             [(1, "Výroba"), (2, "Správa"), (3, "Sklad")])
    w.insert("ttridy", ["trida_id", "tridatxt"], [(1, "1.A"), (2, "2.B"), (3, "3.C")])
    w.insert("tzpusobplatby", ["zpusobplatby_id", "zpusobplatbytxt"],
             [(1, "Hotově"), (2, "Srážkou ze mzdy"), (3, "Převodem")])
    w.insert("tdruhplatby", ["druhplatby_id", "druhplatbytxt"], [(1, "Záloha"), (2, "Doplatek")])
    w.insert("tvydejny", ["vydejna_id", "vydejnatxt"], [(1, "Hlavní jídelna"), (2, "Bufet")])
    w.insert("tsluzby", ["sluzba_id", "sluzbatxt"], [(1, "Obědy"), (2, "Večeře")])
    w.insert("torg", ["org_id", "orgtxt"], [(1, "Strojírny a.s."), (2, "Městský úřad")])
    w.insert("strediska", ["id", "nazev"], [(1, "Kuchyně"), (2, "Bufet")])
    w.insert("bufpokladny", ["id", "nazev", "stredisko_id"], [(1, "Pokladna 1", 2)])
    w.insert("bufskup", ["id", "nazev"], [(1, "Pečivo"), (2, "Nápoje"), (3, "Ostatní")])
    w.insert("dodavatel", ["id", "nazev", "ss"],
             [(1, "Pekárna", 0), (2, "Nápoje s.r.o.", 1), (3, "Banka", 2)])
    w.insert("users", ["id", "jmeno"], [(1, "admin"), (2, "pokladni")])

    # Voice clips: every course and stock item, the numbers and the forms of "kus", each with
    # its in-sentence variant.
    clips = []
    clip_id = {}
    for ident in clip_idents():
        for name in (ident, ident + "_v"):
            data = None
            if args.clips_dir:
                path = os.path.join(args.clips_dir, name + ".mp3")
                if os.path.exists(path):
                    with open(path, "rb") as f:
                        data = f.read()
            clip_id[name] = len(clips) + 1
            clips.append((len(clips) + 1, name, None, data))
    w.insert("tsnd", ["snd_id", "Ident", "Poz", "snd"], clips)
    w.insert("tchody", ["chod_id", "chodtxt", "zkratkachodu", "Cislochodu", "poradichodu",
                        "snd_id"],
             [(c[0], c[1], c[2], c[3], c[4], clip_id.get(c[5])) for c in COURSES])
    w.insert("sklad", ["id", "nazev", "bufskup_id", "cena", "id_snd"],
             [(s[0], s[1], s[2], s[3], clip_id.get(s[4], 0)) for s in STOCK])

    # Terminals: terminal t hands out the soup and a share of the main courses; the first
    # shows what remains of the soup.
    messes = []
    for t in range(1, args.terminals + 1):
        for position, meal in enumerate([1] + [m for m in (2, 3, 4, 6) if m % args.terminals ==
                                               t % args.terminals or args.terminals == 1]):
            messes.append((t, meal, position + 1, 1 if meal == 1 and t == 1 else 0))
    w.insert("rtr_messes", ["terminal_id", "meal_id", "showposition", "showrest"], messes)

    chips, diners, stats = [], [], []
    for i in range(1, args.diners + 1):
        chips.append((i, "%08X" % (0x10000000 + i)))
        start = today - datetime.timedelta(days=rng.randint(args.days, args.days + 2000))
        end = None
        if rng.random() < 0.05:
            end = today - datetime.timedelta(days=rng.randint(1, max(1, args.days)))
        elif rng.random() < 0.2:
            end = today + datetime.timedelta(days=rng.randint(30, 900))
        diners.append((i, rng.choice(SURNAMES), rng.choice(FIRST_NAMES), str(10000 + i), i,
                       rng.randint(1, len(CATEGORIES)), rng.randint(1, 3), rng.choice([None, 1, 2, 3]),
                       rng.randint(1, 3), rng.choice([1, 2]), start, end))
        stats.append((i, 1, 1, 1 if rng.random() < 0.3 else 0))
    w.insert("tcipy", ["cip_id", "cipkod"], chips)
    w.insert("tstravnici", ["stravnik_id", "StravnikPrijmeni", "StravnikJmeno",
                            "stravnikvarsymbol", "cip_id", "kategorie_id", "skupina_id",
                            "trida_id", "zpusobplatbymenu_id", "org_id", "platnostod",
                            "platnostdo"], diners)
    w.insert("tstravnicistat", ["stravnik_id", "defaultvydejna_id", "sluzba_id", "sel"], stats)

    orders, receipts, moves, payments = [], [], [], []
    order_id = receipt_id = move_id = 0
    for back in range(args.days, -1, -1):
        day = today - datetime.timedelta(days=back)
        if day.weekday() >= 5 and back > 0:  # today is served whatever the day
            continue
        past = back > 0
        for diner in diners:
            stravnik_id, start, end = diner[0], diner[10], diner[11]
            if rng.random() < 0.6:
                meals = [1, rng.choice([2, 3, 4])]
                if rng.random() < 0.3:
                    meals.append(rng.choice([5, 6, 7]))
                for meal in meals:
                    order_id += 1
                    count = 2 if rng.random() < 0.05 else 1
                    cancelled = rng.random() < 0.02
                    handed = count if past and not cancelled and rng.random() < 0.97 else 0
                    orders.append((order_id, day, stravnik_id, meal, 1, count, handed,
                                   day if handed else None, "12:%02d:00" % rng.randint(0, 59)
                                   if handed else None, 10 if handed else None,
                                   -1 if cancelled else 1))
            if rng.random() < 0.15:
                receipt_id += 1
                receipts.append((receipt_id, day, "10:%02d:00" % rng.randint(0, 59), stravnik_id, 1))
                for item in rng.sample(STOCK, rng.randint(1, 3)):
                    move_id += 1
                    handed = past and rng.random() < 0.97
                    moves.append((move_id, receipt_id, item[0], -rng.choice([1, 1, 1, 2]),
                                  1 if handed else 0,
                                  "%s 10:30:00" % day.isoformat() if handed else None,
                                  10 if handed else None))
        if day.day <= 7 and day.weekday() == 0:
            for diner in diners:
                payments.append((diner[0], day, rng.choice([400, 500, 800]), rng.randint(1, 3),
                                 rng.randint(1, 2)))
    w.insert("tobjednavky", ["objednavka_id", "datum", "stravnik_id", "chod_id", "vydejna_id",
                             "kusu", "VydanoKusu", "VydejPosledniDatum", "VydejPosledniCas",
                             "VydanoZdroj", "platne"], orders)
    w.insert("tuctenky", ["uctenka_id", "datum", "cas", "stravnik_id", "pokladna_id"], receipts)
    w.insert("poh", ["id", "id_uctenka", "id_zbozi", "mnozstvi", "vyd", "vyddt", "id_vyd"], moves)
    w.insert("tplatby", ["stravnik_id", "DatumPlatby", "castka", "zpusobplatby_id",
                         "druhplatby_id"], payments)
    out.write("COMMIT;\n")


if __name__ == "__main__":
    main()
