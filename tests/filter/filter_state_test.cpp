// Conditions and the selection string worked out without any widget.
#include "filter/filter_state.h"

#include "czech_locale.h"

#include <functional>

namespace {

// The day used by Filled and in the expected dates below.
const QDate Sep21(2010, 9, 21);

// Lists as the canteen's code tables fill them.
FilterState Filled() {
  // Builds a state set to September 2010, with six lists given ids but no marks. The Firmy ids are
  // already quoted SQL literals.
  FilterState s;
  s.SetMonth(Sep21);
  const auto fill = [&](TFilterField kind, const QStringList &ids) {
    s.list(kind).ids = ids;
    // The marks are sized to the ids, so Mark can index them by each id's position.
    s.list(kind).marks = QList<bool>(ids.size(), false);
  };
  fill(ffKateg, {"3", "2", "4", "1"});
  fill(ffSkup, {"1", "2"});
  fill(ffChody, {"2", "7"});
  fill(ffVydejny, {"1", "2"});
  fill(ffObdobi, {"'2010-09-01'", "'2010-10-01'"});
  fill(ffFirmy, {"'A&B, \"Praha\" s.r.o.'", "'O''Neil'"});
  return s;
}

// Ticks the kind and sets the mark at each id's position; each id must be in the list.
void Mark(FilterState &s, TFilterField kind, const QStringList &ids) {
  s.list(kind).ticked = true;
  for (const QString &id : ids)
    s.list(kind).marks[s.list(kind).ids.indexOf(id)] = true;
}

using Choose = std::function<void(FilterState &)>;

// One condition case: choose changes a fresh Filled state. The joiner picks the leading word as
// the cases show: 0 WHERE, 1 AND, 2 OR, 3 none.
struct ConditionCase {
  const char *name;
  Choose choose;
  const char *column;
  TFilterField kind;
  int joiner;
  const char *expected;
};

class FilterCondition : public CzechLocale {};

TEST_F(FilterCondition, ForEachKindOfChoice) {
  const ConditionCase cases[] = {
      {"nothing ticked", [](FilterState &) {}, "ts.kategorie_id", ffKateg, 1, ""},
      {"ticked, nothing marked", [](FilterState &s) { s.list(ffKateg).ticked = true; },
       "ts.kategorie_id", ffKateg, 1, ""},
      {"one marked", [](FilterState &s) { Mark(s, ffChody, {"7"}); }, "tobj.chod_id", ffChody, 1,
       "AND tobj.chod_id IN (7) "},
      {"several, in list order",
       [](FilterState &s) {
         Mark(s, ffKateg, {"1", "4"});
       },
       "ts.kategorie_id", ffKateg, 1, "AND ts.kategorie_id IN (4,1) "},
      {"all marked still restrict",
       [](FilterState &s) {
         // Marking all four still yields the full IN list rather than dropping the condition.
         Mark(s, ffKateg, {"1", "2", "3", "4"});
       },
       "ts.kategorie_id", ffKateg, 1, "AND ts.kategorie_id IN (3,2,4,1) "},
      {"marked but unticked",
       [](FilterState &s) {
         Mark(s, ffKateg, {"1"});
         // Clearing the tick after marking keeps the marks but must give no condition.
         s.list(ffKateg).ticked = false;
       },
       "ts.kategorie_id", ffKateg, 1, ""},
      {"marked but disabled",
       [](FilterState &s) {
         Mark(s, ffKateg, {"1"});
         // A disabled list gives no condition even when ticked and marked.
         s.list(ffKateg).enabled = false;
       },
       "ts.kategorie_id", ffKateg, 1, ""},
      {"joiner WHERE", [](FilterState &s) { Mark(s, ffSkup, {"2"}); }, "ts.skupina_id", ffSkup, 0,
       "WHERE ts.skupina_id IN (2) "},
      {"joiner OR", [](FilterState &s) { Mark(s, ffSkup, {"2"}); }, "ts.skupina_id", ffSkup, 2,
       "OR ts.skupina_id IN (2) "},
      {"no joiner word", [](FilterState &s) { Mark(s, ffSkup, {"2"}); }, "ts.skupina_id", ffSkup, 3,
       "ts.skupina_id IN (2) "},
      {"months as quoted first days", [](FilterState &s) { Mark(s, ffObdobi, {"'2010-09-01'"}); },
       "obdobi", ffObdobi, 1, "AND obdobi IN ('2010-09-01') "},
      {"quoted ids stay one SQL literal each",
       [](FilterState &s) {
         Mark(s, ffFirmy, {"'A&B, \"Praha\" s.r.o.'", "'O''Neil'"});
       },
       "f", ffFirmy, 1, "AND f IN ('A&B, \"Praha\" s.r.o.','O''Neil') "},
      {"field name of the box",
       [](FilterState &s) {
         Mark(s, ffSkup, {"1"});
         s.list(ffSkup).fieldName = "sk";
       },
       "x", ffSkup, 1, "AND x IN sk in (1) "},
      {"quantity",
       [](FilterState &s) {
         // The quantity is ticked, operator 4 and number 5; operator 4 is written as ">=".
         s.quantity = {true, 4, 5};
       },
       "kusu", ffKusu, 1, "AND kusu >= 5 "},
      {"quantity unticked",
       [](FilterState &s) {
         s.quantity = {false, 4, 5};
       },
       "kusu", ffKusu, 1, ""},
      {"from date", [](FilterState &) {}, "datum", ffDatumOd, 1, "AND datum >= '2010-09-01' "},
      {"to date takes the whole last day", [](FilterState &) {}, "datum", ffDatumDo, 1,
       "AND datum < '2010-10-01' "},
  };
  // Each case starts from a fresh Filled state, so no choice leaks into the next case.
  for (const ConditionCase &c : cases) {
    FilterState s = Filled();
    c.choose(s);
    EXPECT_EQ(s.FilterSQL(c.column, c.kind, c.joiner), QString::fromUtf8(c.expected)) << c.name;
  }
}

// Counts join category, course and serving place in that order, whatever the order of marking.
// Skup ticked without marks adds nothing.
TEST_F(FilterCondition, CountsJoinTheirKindsInOrder) {
  FilterState s = Filled();
  EXPECT_EQ(CountsCondition(s), "");
  Mark(s, ffVydejny, {"2"});
  Mark(s, ffKateg, {"1", "4"});
  Mark(s, ffChody, {"7"});
  s.list(ffSkup).ticked = true;
  EXPECT_EQ(CountsCondition(s), "AND ts.kategorie_id IN (4,1) AND tobj.chod_id IN (7) "
                                "AND tobj.vydejna_id IN (2) ");
}

// With an empty separator, numbers such as 5, -12 and 2.5 stay bare. Anything else is quoted with
// its single quotes and backslashes doubled, and an empty id becomes ''. A separator of ' quotes
// even 7.
TEST(SqlIdValue, KeepsNumbersAndQuotesEverythingElse) {
  const struct {
    const char *raw, *separator, *expected;
  } cases[] = {
      {"5", "", "5"},
      {"-12", "", "-12"},
      {"2.5", "", "2.5"},
      {"O'Neil", "", "'O''Neil'"},
      {"1) OR (1=1", "", "'1) OR (1=1'"},
      {"a\\", "", "'a\\\\'"},
      {"", "", "''"},
      {"2010-09-01", "'", "'2010-09-01'"},
      {"x'); drop table t; --", "'", "'x''); drop table t; --'"},
      {"7", "'", "'7'"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(SqlIdValue(c.raw, c.separator), QString::fromUtf8(c.expected)) << c.raw;
}

class SelectionString : public CzechLocale {};

// The string holds the four dates, then each list kind as Key=tick[,ids] in a fixed order, then
// Spec=tick,op,number. Entries holding commas are wrapped in double quotes. An unticked box writes
// =0 with no ids, even when it has marks.
TEST_F(SelectionString, WrittenForEachKindOfChoice) {
  const QString dates = DateToSelectionText(Sep21) + ",DatumMes=" + DateToSelectionText(Sep21) +
                        ",DatumOd=" + DateToSelectionText(QDate(2010, 9, 1)) +
                        ",DatumDo=" + DateToSelectionText(QDate(2010, 9, 30));
  const QString rest = "Kateg=0,Skup=0,Trid=0,ZpPlZar=0,VydZar=0,SluzZar=0,OrgZar=0,ZpPl=0,"
                       "DrPl=0,Obdobi=0,Chody=0,Vydejny=0,Strediska=0,Pokladny=0,BufSkup=0,"
                       "Firmy=0,Stravnici=0,U_id=0,\"Spec=0,0,0\"";
  const struct {
    const char *name;
    Choose choose;
    QString expected;
  } cases[] = {
      {"nothing ticked", [](FilterState &) {}, "DatumDen=" + dates + "," + rest},
      {"ticked without marks", [](FilterState &s) { s.list(ffSkup).ticked = true; },
       "DatumDen=" + dates + "," + QString(rest).replace(",Skup=0", ",Skup=1")},
      {"several marked",
       [](FilterState &s) {
         Mark(s, ffKateg, {"1", "4"});
       },
       "DatumDen=" + dates + "," + QString(rest).replace("Kateg=0", "\"Kateg=1,4,1\"")},
      {"unticked box keeps no marks",
       [](FilterState &s) {
         Mark(s, ffKateg, {"1"});
         s.list(ffKateg).ticked = false;
       },
       "DatumDen=" + dates + "," + rest},
      {"months and the quantity",
       [](FilterState &s) {
         Mark(s, ffObdobi, {"'2010-09-01'", "'2010-10-01'"});
         s.quantity = {true, 5, 12};
       },
       "DatumDen=" + dates + "," +
           QString(rest)
               .replace("Obdobi=0", "\"Obdobi=1,'2010-09-01','2010-10-01'\"")
               .replace("Spec=0,0,0", "Spec=1,5,12")},
  };
  for (const auto &c : cases) {
    FilterState s = Filled();
    c.choose(s);
    EXPECT_EQ(s.SelectionString(), c.expected) << c.name;
  }
}

// Writing under each of four locales and reading under each makes 16 pairs. The written day must
// be ISO, 1999-12-31, whatever the locale, and all three dates must read back equal.
TEST_F(SelectionString, DatesReadUnderAnyOtherLocale) {
  const QLocale locales[] = {QLocale(QLocale::Czech, QLocale::CzechRepublic), QLocale::c(),
                             QLocale(QLocale::English, QLocale::UnitedStates),
                             QLocale(QLocale::German, QLocale::Germany)};
  for (const QLocale &writer : locales) {
    QLocale::setDefault(writer);
    FilterState written = Filled();
    written.SetMonth(QDate(1999, 12, 31));
    written.od = QDate(2061, 1, 5);
    const QString text = written.SelectionString();
    EXPECT_TRUE(text.startsWith("DatumDen=1999-12-31,")) << text.toStdString();
    for (const QLocale &reader : locales) {
      QLocale::setDefault(reader);
      const std::string name = (writer.name() + " -> " + reader.name()).toStdString();
      FilterState read = Filled();
      read.RestoreSelection(text);
      EXPECT_EQ(read.den, written.den) << name;
      EXPECT_EQ(read.od, written.od) << name;
      EXPECT_EQ(read.doDate, written.doDate) << name;
    }
  }
}

// Each locale's format must use a four-digit year, and a date in that locale's old short form must
// read to the given day.
TEST_F(SelectionString, DatesOfOlderVersionsStillRead) {
  // Older versions wrote the locale's short format; a two-digit year was widened to four.
  const struct {
    QLocale locale;
    const char *text;
    QDate date;
  } cases[] = {
      {QLocale(QLocale::Czech, QLocale::CzechRepublic), "21.9.2010", QDate(2010, 9, 21)},
      {QLocale(QLocale::Czech, QLocale::CzechRepublic), "01.09.2010", QDate(2010, 9, 1)},
      {QLocale(QLocale::German, QLocale::Germany), "05.01.2061", QDate(2061, 1, 5)},
      {QLocale(QLocale::English, QLocale::UnitedStates), "9/21/2010", QDate(2010, 9, 21)},
      {QLocale::c(), "2010-09-21", QDate(2010, 9, 21)},
  };
  for (const auto &c : cases) {
    QLocale::setDefault(c.locale);
    EXPECT_TRUE(SelectionDateFormat().contains("yyyy")) << c.text;
    EXPECT_EQ(SelectionTextToDate(c.text), c.date) << c.text;
  }
}

// Restores every tick, mark, date and the quantity, including the negative number -2. Writing the
// restored state again must give exactly the chosen string.
TEST_F(SelectionString, RestoresEveryTickMarkDateAndTheQuantity) {
  FilterState chosen = Filled();
  chosen.SetDay(QDate(2011, 3, 4));
  chosen.od = QDate(2011, 2, 1);
  Mark(chosen, ffKateg, {"4", "1"});
  Mark(chosen, ffObdobi, {"'2010-10-01'"});
  Mark(chosen, ffFirmy, {"'A&B, \"Praha\" s.r.o.'", "'O''Neil'"});
  chosen.list(ffSkup).ticked = true;
  chosen.quantity = {true, 3, -2};

  FilterState restored = Filled();
  Mark(restored, ffChody, {"2"}); // cleared by the restore: the string says unticked
  restored.RestoreSelection(chosen.SelectionString());

  EXPECT_EQ(restored.den, chosen.den);
  EXPECT_EQ(restored.mesic, chosen.mesic);
  EXPECT_EQ(restored.od, chosen.od);
  EXPECT_EQ(restored.doDate, chosen.doDate);
  for (TFilterField kind : ListKindsInOrder()) {
    EXPECT_EQ(restored.list(kind).ticked, chosen.list(kind).ticked) << KindKey(kind).toStdString();
    EXPECT_EQ(restored.list(kind).marks, chosen.list(kind).marks) << KindKey(kind).toStdString();
  }
  EXPECT_EQ(restored.quantity.ticked, true);
  EXPECT_EQ(restored.quantity.op, 3);
  EXPECT_EQ(restored.quantity.number, -2);
  EXPECT_EQ(restored.SelectionString(), chosen.SelectionString());
}

// Each case starts with Kateg id 4 marked and the quantity at {true,1,7}, so a restore must reset
// whatever the string leaves out. Unknown ids and an id that reads as SQL are skipped. Kateg=0,3
// marks row 0 but stays unticked. A Spec with rubbish resets the quantity to all zero. Key names
// match in any case.
TEST_F(SelectionString, RestoreOfPartialOrForeignStrings) {
  const struct {
    const char *name;
    const char *text;
    bool kategTicked;
    QList<bool> kategMarks;
    QuantityChoice quantity;
  } cases[] = {
      {"empty string", "", false, {false, false, false, false}, {false, 0, 0}},
      {"ids no longer in the table ignored",
       "\"Kateg=1,9,1\"",
       true,
       {false, false, false, true},
       {false, 0, 0}},
      {"an id that is SQL of its own matches nothing",
       "\"Kateg=1,1) OR (1=1\"",
       true,
       {false, false, false, false},
       {false, 0, 0}},
      {"ticked without marks", "Kateg=1", true, {false, false, false, false}, {false, 0, 0}},
      {"unticked with ids restores the marks",
       "\"Kateg=0,3\"",
       false,
       {true, false, false, false},
       {false, 0, 0}},
      {"quantity", "\"Spec=1,2,40\"", false, {false, false, false, false}, {true, 2, 40}},
      {"quantity with rubbish",
       "\"Spec=x,9,y\"",
       false,
       {false, false, false, false},
       {false, 0, 0}},
      {"key names in other case",
       "\"KATEG=1,2\"",
       true,
       {false, true, false, false},
       {false, 0, 0}},
  };
  for (const auto &c : cases) {
    FilterState s = Filled();
    Mark(s, ffKateg, {"4"});
    s.quantity = {true, 1, 7};
    s.RestoreSelection(c.text);
    EXPECT_EQ(s.list(ffKateg).ticked, c.kategTicked) << c.name;
    EXPECT_EQ(s.list(ffKateg).marks, c.kategMarks) << c.name;
    EXPECT_EQ(s.quantity.ticked, c.quantity.ticked) << c.name;
    EXPECT_EQ(s.quantity.op, c.quantity.op) << c.name;
    EXPECT_EQ(s.quantity.number, c.quantity.number) << c.name;
    EXPECT_EQ(s.den, Sep21) << c.name << ": a missing date stays";
  }
}

TEST_F(SelectionString, UnreadableDateIsSkippedWithALogLine) {
  // A date saved under another locale by an older version reads as no date here.
  const QString text = "DatumDen=2012-05-06,DatumMes=31.2.2012,DatumOd=12/31/2011,\"Kateg=1,1\"";
  QStringList logged;
  // A captureless lambda is needed to convert to the handler's function pointer, so it reaches the
  // list through this static pointer. The old handler goes back right after the restore.
  static QStringList *sink = nullptr;
  sink = &logged;
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext &, const QString &line) { *sink << line; });
  FilterState s = Filled();
  s.RestoreSelection(text);
  qInstallMessageHandler(previous);

  // 31.2.2012 is not a real day and 12/31/2011 is not the Czech form, so mesic and od keep
  // Filled's values. The Kateg entry after them still applies, and two log lines follow in string
  // order.
  EXPECT_EQ(s.den, QDate(2012, 5, 6));
  EXPECT_EQ(s.mesic, Sep21);
  EXPECT_EQ(s.od, QDate(2010, 9, 1));
  EXPECT_TRUE(s.list(ffKateg).ticked) << "what follows a bad date is restored";
  EXPECT_EQ(logged, (QStringList{"Filter selection: DatumMes=31.2.2012 is not a date; skipped",
                                 "Filter selection: DatumOd=12/31/2011 is not a date; skipped"}));
}

class DateRules : public CzechLocale {};

// SetMonth sets den and mesic to the date and the range to its month, which in February 2012 ends
// on the 29th. SetDay makes den, mesic and both ends of the range that single day.
TEST_F(DateRules, DayAndMonthSetTheRange) {
  FilterState s;
  s.SetMonth(Sep21);
  EXPECT_EQ(s.den, Sep21);
  EXPECT_EQ(s.mesic, Sep21);
  EXPECT_EQ(s.od, QDate(2010, 9, 1));
  EXPECT_EQ(s.doDate, QDate(2010, 9, 30));
  EXPECT_EQ(s.RangeText(), "1.září 2010 - 30.září 2010");
  s.SetMonth(QDate(2012, 2, 10));
  EXPECT_EQ(s.doDate, QDate(2012, 2, 29));
  s.SetDay(QDate(2004, 11, 22));
  EXPECT_EQ(s.od, QDate(2004, 11, 22));
  EXPECT_EQ(s.doDate, QDate(2004, 11, 22));
  EXPECT_EQ(s.mesic, QDate(2004, 11, 22));
  EXPECT_EQ(s.RangeText(), "22.listopadu 2004 - 22.listopadu 2004");
}

} // namespace
