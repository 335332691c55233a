// The filter's list queries on the real canteen database, and its conditions in the counts.
#include "data/ado_query_x.h"
#include "data/counts_query.h"
#include "data/db_test_support.h"
#include "filter/filter_obedo.h"

#include <QLocale>

namespace {

// Database test fixture with the Czech default locale. saved is default-constructed with the
// fixture, so it holds the locale in force before SetUp. TearDown restores it before DbTest's own
// teardown, which is the reverse order of SetUp.
class FilterLists : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
  }
  void TearDown() override {
    QLocale::setDefault(saved);
    DbTest::TearDown();
  }
  static TFilterCheckList *list(TFilterObedo &f, TFilterField kind) {
    return f.ListBox(kind)->CheckListBox();
  }
  // Ticks the group box first, then checks the one entry whose text matches exactly. If zero or
  // several entries match, the ASSERT fails the test and leaves only this helper.
  static void mark(TFilterObedo &f, TFilterField kind, const QString &text) {
    f.ListBox(kind)->setChecked(true);
    TFilterCheckList *l = list(f, kind);
    const auto found = l->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    found.front()->setCheckState(Qt::Checked);
  }
  // The terminal's counts under a condition: "course:count" per row.
  QStringList counts(int terminal, const QString &condition) {
    // Opens the counts query formatted with the terminal and the condition. Each row becomes
    // "CisloChodu:pocet", so "1:0" means course 1 with a count of 0.
    TADOQueryObedo q(QStringLiteral("qPocty"));
    q.SetSQLFormat(CountsQueryFormat());
    q.OpenFormatted({terminal, condition});
    EXPECT_TRUE(q.Active()) << q.ErrMsg().toStdString();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next())
      rows << q.FieldAsString("CisloChodu") + ":" + q.FieldAsString("pocet");
    return rows;
  }

  QLocale saved;
};

QStringList entries(const TFilterCheckList *l) {
  QStringList texts;
  for (int i = 0; i < l->count(); ++i)
    texts << l->item(i)->text();
  return texts;
}

// Fills every list from the test database. The texts come sorted, and the ids follow the texts,
// not their own order: in the categories, "Cizí" comes first and carries id 3. No error text may
// be recorded in boxes.
TEST_F(FilterLists, EveryListQueryFillsItsList) {
  TFilterObedo filter;
  filter.FillLists();
  const struct {
    TFilterField kind;
    QStringList texts, ids;
  } cases[] = {
      {ffKateg, {"Cizí", "Důchodci", "Studenti", "Zaměstnanci"}, {"3", "2", "4", "1"}},
      {ffSkup, {"Správa", "Výroba"}, {"2", "1"}},
      {ffTrid, {"1.A", "2.B"}, {"1", "2"}},
      {ffZpPlZar, {"Hotově", "Převodem", "Srážkou ze mzdy"}, {"1", "3", "2"}},
      {ffZpPl, {"Hotově", "Převodem", "Srážkou ze mzdy"}, {"1", "3", "2"}},
      {ffVydZar, {"Bufet", "Hlavní jídelna"}, {"2", "1"}},
      {ffSluzZar, {"Obědy", "Večeře"}, {"1", "2"}},
      {ffOrg, {"Strojírny a.s."}, {"1"}},
      {ffDrPl, {"Doplatek", "Záloha"}, {"2", "1"}},
      {ffObdobi, {"září 2010", "říjen 2010"}, {"'2010-09-01'", "'2010-10-01'"}},
      {ffChody, {"Kuřecí řízek", "Moučník", "Polévka", "Salát"}, {"2", "4", "1", "3"}},
      {ffVydejny, {"Bufet", "Hlavní jídelna"}, {"2", "1"}},
      {ffStrediska, {"Bufet", "Kuchyně"}, {"2", "1"}},
      {ffPokladny, {"Pokladna 1"}, {"1"}},
      {ffBufSkup, {"Nápoje", "Ostatní", "Pečivo"}, {"2", "3", "1"}},
      {ffFirmy, {"Nápoje s.r.o.", "Pekárna Novák"}, {"2", "1"}},
      {ffStravnici,
       {"Malá Eva - 1004/Studenti", "Novák Jan - 1001/Zaměstnanci",
        "Svobodová Marie - 1002/Důchodci"},
       {"4", "1", "2"}},
      {ffUzivatele, {"admin", "pokladni"}, {"1", "2"}},
  };
  // For each kind the list must be flagged as filled, its texts must come in the expected order,
  // and StringValues must give the ids in that same order.
  for (const auto &c : cases) {
    const TFilterCheckList *l = list(filter, c.kind);
    EXPECT_TRUE(l->Filled()) << KindKey(c.kind).toStdString();
    EXPECT_EQ(entries(l), c.texts) << KindKey(c.kind).toStdString();
    EXPECT_EQ(l->StringValues(), c.ids) << KindKey(c.kind).toStdString();
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(FilterLists, CountsDialogFillsOnlyItsKindsAndItsConditionNarrowsTheCounts) {
  TFilterObedo filter;
  filter.setVisibleFilters(CountsVisibleFilters());
  filter.FillLists();
  // Under the counts set the hidden kind ffVydZar gets no entries and no Filled flag, while
  // ffChody still gets its 4.
  EXPECT_EQ(list(filter, ffVydZar)->count(), 0);
  EXPECT_FALSE(list(filter, ffVydZar)->Filled());
  EXPECT_EQ(list(filter, ffChody)->count(), 4);

  // A stored string that ticks a hidden kind has nothing to mark there.
  filter.SetSelectionString("\"VydZar=1,1\",\"Kateg=1,2\"");
  EXPECT_EQ(CountsCondition(filter), "AND ts.kategorie_id IN (2) ");
  EXPECT_EQ(counts(5, CountsCondition(filter)), QStringList({"1:0"}));

  filter.SetSelectionString(QString());
  EXPECT_EQ(CountsCondition(filter), "");
  EXPECT_EQ(counts(5, CountsCondition(filter)), QStringList({"1:1", "2:0"}));

  // The category ids come out as (2,1) because the list order is Cizí 3, Důchodci 2, Studenti 4,
  // Zaměstnanci 1. The kinds join in the order category, course, serving place, whatever the order
  // of marking.
  mark(filter, ffChody, "Kuřecí řízek");
  mark(filter, ffVydejny, "Hlavní jídelna");
  mark(filter, ffKateg, "Zaměstnanci");
  mark(filter, ffKateg, "Důchodci");
  EXPECT_EQ(CountsCondition(filter), "AND ts.kategorie_id IN (2,1) AND tobj.chod_id IN (2) "
                                     "AND tobj.vydejna_id IN (1) ");
  EXPECT_EQ(counts(5, CountsCondition(filter)), QStringList({"2:0"}));
  EXPECT_TRUE(boxes.boxes.empty());
}

// Codes hold a single quote, backslashes with quotes, and a comma with double quotes. The rows are
// ordered by txt, so marks 0 to 2 are the first three codes. Each code must stay one literal, with
// its quotes doubled.
TEST_F(FilterLists, CodesHoldingQuotesStayInsideTheirLiterals) {
  connection->execute("CREATE TEMPORARY TABLE tkody (kod VARCHAR(40) NOT NULL, txt VARCHAR(40))");
  connection->execute("INSERT INTO tkody VALUES ('O''Neil', 'a'), ('x\\\\'') OR (''1''=''1', "
                      "'b'), ('A, \"B\" C', 'c'), ('plain', 'd')");
  TCheckGroupListBox box;
  TADOFillerX &filler = box.CheckListBox()->ADOFiller();
  filler.SQL = "SELECT kod, txt FROM tkody ORDER BY txt";
  filler.idField = "kod";
  filler.TextField = "txt";
  box.CheckListBox()->Fill();
  ASSERT_EQ(box.CheckListBox()->count(), 4);
  box.setChecked(true);
  for (int i : {0, 1, 2})
    box.CheckListBox()->setChecked(i, true);
  FilterState state;
  state.list(ffFirmy) = box.choice();
  const QString condition = state.FilterSQL("kod", ffFirmy, 1);
  EXPECT_EQ(condition, "AND kod IN ('O''Neil','x\\\\'') OR (''1''=''1','A, \"B\" C') ");
  // Running the condition in the database must match exactly the three marked rows, a, b and c,
  // and not plain. This shows each literal reads as the whole code.
  EXPECT_EQ(scalar("SELECT count(*) FROM tkody WHERE 1=1 " + condition), "3")
      << condition.toStdString();
  EXPECT_EQ(scalar("SELECT group_concat(txt ORDER BY txt) FROM tkody WHERE 1=1 " + condition),
            "a,b,c");

  // The stored selection brings the same marks back.
  const QString stored = box.CheckedIdString();
  TCheckGroupListBox again;
  again.CheckListBox()->ADOFiller() = filler;
  again.CheckListBox()->Fill();
  again.setChecked(true);
  again.setCheckedIdString(stored);
  EXPECT_EQ(again.choice().marks, QList<bool>({true, true, true, false}));
}

// Breaks the class list's SQL. FillLists throws EDatabaseError at that list. Skup, filled before
// it, keeps its 2 entries, while Trid and the ZpPlZar list after it stay unfilled. One error box
// and the FilterTrid log both name the table.
TEST_F(FilterLists, DatabaseErrorEndsTheFillAndKeepsTheListsBeforeIt) {
  TFilterObedo filter;
  list(filter, ffTrid)->ADOFiller().SQL = "SELECT trida_id, tridatxt FROM no_such_table";
  EXPECT_THROW(filter.FillLists(), EDatabaseError);
  EXPECT_EQ(list(filter, ffSkup)->count(), 2);
  EXPECT_FALSE(list(filter, ffTrid)->Filled());
  EXPECT_FALSE(list(filter, ffZpPlZar)->Filled());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(boxes.boxes[0].text.contains("no_such_table"));
  EXPECT_TRUE(logText("FilterTrid").contains("no_such_table"));
}

} // namespace
