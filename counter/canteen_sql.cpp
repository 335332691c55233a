/*
 * Builds the stored text of each canteen command from its lines, joined with CR LF, and returns
 * them in one list whose positions are the CanteenCommand values. Each text opens with a "#" title
 * line. The two queries come first and read a chip's items of today; the two marks follow and set
 * one row as handed out by its key. An empty text closes the list.
 */
#include "counter/canteen_sql.h"

namespace {

// Lines joined with CR LF, as the stored form keeps a command.
QString crlfText(std::initializer_list<const char *> lines, bool trailingBreak) {
  // Example: {"a", "b"} gives "a\r\nb\r\n" with trailingBreak and "a\r\nb" without it. The queries
  // end with a break and the marks do not.
  QStringList list;
  for (const char *line : lines)
    list << QString::fromUtf8(line);
  return list.join(QStringLiteral("\r\n")) + (trailingBreak ? QStringLiteral("\r\n") : QString());
}

} // namespace

// The order of the adds must match CanteenCommand (buffet query 0, meals query 1, meal mark 2,
// buffet mark 3), because CanteenItems picks a command by that index; any other order runs the
// wrong command.
TStrs CanteenCommandTexts() {
  TStrs texts;
  // Today's receipt lines of the chip's diner, kept only for goods whose sound id is above 0 and
  // whose quantity is not null. The quantity is given as its absolute value, pocet, and the
  // diner's validity dates are checked against the receipt's date.
  texts.add(crlfText({"#Get Bufet obj",
                      "",
                      "select",
                      "poh.id,",
                      "id_snd,",
                      "Ident,",
                      "abs(mnozstvi) as pocet,",
                      "vyd,",
                      "sk.nazev",
                      "",
                      "from",
                      "",
                      "sklad as sk",
                      "",
                      "left join poh",
                      "on poh.id_zbozi = sk.id",
                      "",
                      "left join tsnd",
                      "on sk.id_snd = tsnd.snd_id",
                      "",
                      "left join tuctenky as tuc",
                      "on poh.id_uctenka = tuc.uctenka_id",
                      "",
                      "left join tstravnici as ts",
                      "on tuc.stravnik_id = ts.stravnik_id",
                      "",
                      "left join tcipy as tc",
                      "on ts.cip_id = tc.cip_id",
                      "",
                      "where not mnozstvi is null",
                      "and sk.id_snd > 0",
                      "and tc.cipkod = ?",
                      "and ((ts.platnostod <= tuc.datum) and platnostdo >= tuc.datum or platnostdo "
                      "is NULL or platnostdo = '00-00-00')",
                      "and tuc.datum = curdate()"},
                     true));
  // Today's orders of the chip that are valid (platne >= 0), ordered (kusu > 0) and have a sound
  // row, in course order. The handed-out count is given as vyd.
  texts.add(crlfText({"#Get Objednavky",
                      "",
                      "select",
                      "objednavka_id,",
                      "tobj.chod_id,",
                      "chodtxt as nazev,",
                      "kusu as pocet,",
                      "tch.snd_id,",
                      "tsn.ident,",
                      "vydanokusu as vyd",
                      "",
                      "from tobjednavky as tobj",
                      "",
                      "left join tchody as tch",
                      "on tobj.chod_id = tch.chod_id",
                      "",
                      "left join tsnd as tsn",
                      "on tch.snd_id = tsn.snd_id",
                      "",
                      "left join tstravnici as ts",
                      "on tobj.stravnik_id = ts.stravnik_id",
                      "",
                      "left join tcipy as tc",
                      "on ts.cip_id = tc.cip_id",
                      "",
                      "where tc.cipkod = ?",
                      "and ((ts.platnostod <= tobj.datum) and platnostdo >= tobj.datum or "
                      "platnostdo is NULL or platnostdo = '00-00-00')",
                      "and datum = curdate()",
                      "and tobj.platne >= 0",
                      "and tobj.kusu > 0",
                      "and not tsn.snd_id is null",
                      "",
                      "order by poradichodu"},
                     true));
  // The COALESCE condition leaves a row already handed out unchanged, so zero rows changed makes
  // MarkHandedOut read the row again. Source 10 and the CurDate/CurTime stamp are what
  // kReadMealAgain compares with kHandOutSource and the server time read before the mark.
  texts.add(crlfText({"#Vydat Obj", "", "UPDATE tobjednavky SET", "", "VydanoKusu = Kusu,",
                      "VydejPosledniDatum = CurDate(),", "VydejPosledniCas = CurTime(),",
                      "VydanoZdroj = 10", "", "WHERE objednavka_id = ?",
                      "AND COALESCE(VydanoKusu, 0) <= 0"},
                     false));
  // Like the meal mark: vyddt = now() and id_vyd = 10 are what kReadBuffetAgain compares, and a
  // row with vyd already above 0 is not changed.
  texts.add(crlfText({"#Vydat Bufet", "", "UPDATE poh SET", "", "vyddt = now(),", "id_vyd = 10,",
                      "vyd = 1", "", "WHERE id = ?", "AND COALESCE(vyd, 0) <= 0"},
                     false));
  // An empty fifth text follows the four commands, and CanteenCommand names no index for it.
  texts.add(QString());
  return texts;
}
