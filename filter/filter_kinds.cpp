/*
 * Holds the canteen filter's fixed tables. Each kind has a key, a tab and a caption, and each list
 * kind also has its query and its id and text columns. The file also fixes the order in which list
 * kinds are filled, the tab layout, and the kinds and columns of the counts. Lookups go by
 * ordinal, so each entry of Kinds must stand at its own kind's ordinal. The static vectors are
 * built on first call and handed out by reference.
 */
#include "filter/filter_kinds.h"

#include <array>

namespace {

// Gives one row per payment month. Taking the last day of the previous month and adding a day
// yields the first of the payment's month, so a payment on the 17th maps to the 1st. The
// upper-cased form is the id that the Obdobi entry quotes with "'".
const char *const ObdobiSql =
    "select DatumPlatby, DATE_ADD(LAST_DAY(DATE_SUB(DatumPlatby, interval 1 month)), interval "
    "1 day) AS Obdobi, UPPER(DATE_ADD(LAST_DAY(DATE_SUB(DatumPlatby, interval 1 month)), "
    "interval 1 day)) AS ObdobiSQL FROM tplatby GROUP BY Obdobi ORDER BY DatumPlatby";

// Lists the diners marked sel = 1 in tstravnicistat, with their name, variable symbol and
// category. Because CONCAT is null whenever any part is null, rows with a missing part are left
// out.
const char *const StravniciSql =
    "SELECT distinct tss.stravnik_id, CONCAT(StravnikPrijmeni, ' ', StravnikJmeno, ' - ', "
    "stravnikvarsymbol, '/', kategorietxt) as strav FROM tstravnicistat as tss left join "
    "tstravnici as ts on tss.stravnik_id = ts.stravnik_id left join tkategorie as tk on "
    "ts.kategorie_id = tk.kategorie_id where tss.sel = 1 AND not (CONCAT(StravnikPrijmeni, ' "
    "', StravnikJmeno, ' - ', stravnikvarsymbol, ' ', kategorietxt) is null) ORDER BY strav, "
    "PlatnostOd DESC";

// Shared by ffZpPlZar and ffZpPl, which list the same payment methods on different tabs.
const char *const ZpPlSql = "SELECT ZpusobPlatby_Id, ZpusobPlatbyTxt FROM tzpusobplatby ORDER "
                            "BY ZpusobPlatbyTxt";
// Shared by ffVydZar and ffVydejny.
const char *const VydejnySql = "SELECT Vydejna_Id, VydejnaTxt FROM tvydejny ORDER BY VydejnaTxt";

// Indexed by ordinal.
const std::array<FilterKindInfo, FilterFieldCount> Kinds = {{
    {ffDatumOd, "DatumOd", " Datum ", "Od data :", nullptr, nullptr, nullptr, nullptr},
    {ffDatumDo, "DatumDo", " Datum ", "Do data :", nullptr, nullptr, nullptr, nullptr},
    {ffKateg, "Kateg", "Třídění 1", "Kategorie",
     "SELECT Kategorie_Id, KategorieTxt FROM tkategorie ORDER BY KategorieTxt", "kategorie_id",
     "kategorietxt", ""},
    {ffSkup, "Skup", "Třídění 1", "Skupiny",
     "SELECT Skupina_Id, SkupinaTxt FROM tskupiny ORDER BY SkupinaTxt", "skupina_id", "skupinatxt",
     ""},
    {ffTrid, "Trid", "Třídění 1", "Třídy",
     "SELECT Trida_Id, TridaTxt FROM ttridy ORDER BY TridaTxt", "trida_id", "tridatxt", ""},
    {ffZpPlZar, "ZpPlZar", "Třídění 2", "Způsob platby", ZpPlSql, "zpusobplatby_id",
     "zpusobplatbytxt", ""},
    {ffZpPl, "ZpPl", "Provedené platby", "Způsob platby", ZpPlSql, "zpusobplatby_id",
     "zpusobplatbytxt", ""},
    {ffVydZar, "VydZar", "Třídění 2", "Výdejna(def)", VydejnySql, "Vydejna_id", "Vydejnatxt", ""},
    {ffSluzZar, "SluzZar", "Třídění 2", "Služby",
     "SELECT Sluzba_Id, SluzbaTxt FROM tsluzby ORDER BY SluzbaTxt", "Sluzba_id", "SluzbaTxt", ""},
    {ffDrPl, "DrPl", "Provedené platby", "Druh platby",
     "SELECT DruhPlatby_Id, DruhPlatbyTxt FROM tdruhplatby ORDER BY DruhPlatbyTxt", "druhplatby_id",
     "druhplatbytxt", ""},
    {ffChody, "Chody", "Chody", "Chody", "SELECT Chod_Id, ChodTxt FROM tchody ORDER BY ChodTxt",
     "chod_id", "chodtxt", ""},
    {ffVydejny, "Vydejny", "Místa", "Výdejny", VydejnySql, "Vydejna_id", "Vydejnatxt", ""},
    {ffStrediska, "Strediska", "Místa", "Střediska",
     "SELECT id, nazev FROM strediska ORDER BY nazev", "id", "nazev", ""},
    {ffPokladny, "Pokladny", "Místa", "Pokladny",
     "SELECT id, nazev FROM bufpokladny ORDER BY nazev", "id", "nazev", ""},
    {ffBufSkup, "BufSkup", "Bufet", "Skupiny", "SELECT id, nazev FROM bufskup ORDER BY nazev", "id",
     "nazev", ""},
    {ffFirmy, "Firmy", "Ostatní", "Firmy",
     "SELECT id, nazev FROM dodavatel WHERE ss IN (0,1) ORDER BY nazev", "id", "nazev", ""},
    {ffOrg, "OrgZar", "Třídění 3", "Organizace", "SELECT Org_Id, OrgTxt FROM torg ORDER BY OrgTxt",
     "Org_id", "Orgtxt", ""},
    {ffObdobi, "Obdobi", "Provedené platby", "Období", ObdobiSql, "ObdobiSQL", "DatumPlatby", "'"},
    {ffStravnici, "Stravnici", "Ostatní", "Strávníci", StravniciSql, "stravnik_id", "strav", ""},
    {ffUzivatele, "U_id", "Ostatní", "Uživatelé", "SELECT id, jmeno FROM users ORDER BY jmeno",
     "id", "jmeno", ""},
    {ffKusu, "Spec", "Speciální", "", nullptr, nullptr, nullptr, nullptr},
}};

} // namespace

// Kinds.at throws std::out_of_range for an ordinal outside the table instead of reading past its
// end.
const FilterKindInfo &KindInfo(TFilterField kind) { return Kinds.at(kind); }

QString KindKey(TFilterField kind) { return QString::fromUtf8(KindInfo(kind).key); }

// Only the two dates and ffKusu have no query, so every other kind counts as a list kind.
bool IsListKind(TFilterField kind) { return KindInfo(kind).sql != nullptr; }

const std::vector<TFilterField> &ListKindsInOrder() {
  // This order differs from the ordinals: ffOrg follows the Třídění 2 kinds and comes before
  // ffZpPl. Each of the 18 list kinds appears once.
  static const std::vector<TFilterField> kinds = {
      ffKateg,     ffSkup,     ffTrid,    ffZpPlZar, ffVydZar,    ffSluzZar,
      ffOrg,       ffZpPl,     ffDrPl,    ffObdobi,  ffChody,     ffVydejny,
      ffStrediska, ffPokladny, ffBufSkup, ffFirmy,   ffStravnici, ffUzivatele};
  return kinds;
}

const std::vector<FilterPageInfo> &FilterPages() {
  // The captions repeat the page field of Kinds, so both must be changed together. Each of the 21
  // kinds stands on exactly one page.
  static const std::vector<FilterPageInfo> pages = {
      {" Datum ", {ffDatumOd, ffDatumDo}},
      {"Třídění 1", {ffKateg, ffSkup, ffTrid}},
      {"Třídění 2", {ffZpPlZar, ffVydZar, ffSluzZar}},
      {"Třídění 3", {ffOrg}},
      {"Provedené platby", {ffZpPl, ffDrPl, ffObdobi}},
      {"Chody", {ffChody}},
      {"Místa", {ffVydejny, ffStrediska, ffPokladny}},
      {"Bufet", {ffBufSkup}},
      {"Ostatní", {ffFirmy, ffStravnici, ffUzivatele}},
      {"Speciální", {ffKusu}},
  };
  return pages;
}

TFilterSet CountsVisibleFilters() {
  // ffVydZar has a column in CountsColumns but is not among these kinds, so the dialog does not
  // show its list.
  return {ffKateg, ffSkup, ffTrid, ffZpPlZar, ffSluzZar, ffChody, ffVydejny};
}

const std::vector<CountsColumn> &CountsColumns() {
  // The names are table-qualified, so they work only in a query that joins its tables under the
  // aliases ts, tss and tobj.
  static const std::vector<CountsColumn> columns = {
      {"ts.kategorie_id", ffKateg},
      {"ts.skupina_id", ffSkup},
      {"ts.trida_id", ffTrid},
      {"ts.zpusobplatbymenu_id", ffZpPlZar},
      {"tss.defaultvydejna_id", ffVydZar},
      {"tss.sluzba_id", ffSluzZar},
      {"tobj.chod_id", ffChody},
      {"tobj.vydejna_id", ffVydejny},
  };
  return columns;
}
