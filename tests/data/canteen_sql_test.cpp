// The canteen's SQL texts run unchanged against the schema and fixtures, give the rows the
// announcement and the counts expect, and outside input quoted by SqlStringContents stays
// data.
#include "counter/canteen_sql.h"
#include "data/ado_query_x.h"
#include "data/counts_query.h"
#include "data/db_test_support.h"
#include "data/sql_quote.h"
#include "data/strings_cont.h"

#include <gtest/gtest.h>

namespace {

class CanteenSqlTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    sc.SetStrings(CanteenCommandTexts());
    qWorkx.SetStringsContysh(&sc);
  }

  // Rows of the open query as "field=value" texts of the given fields.
  QStringList rows(TADOQueryX &query, const QStringList &fields) {
    QStringList out;
    for (query.First(); !query.Eof(); query.Next()) {
      QStringList values;
      for (const QString &field : fields)
        values << query.FieldAsString(field);
      out << values.join(QLatin1Char('|'));
    }
    return out;
  }

  TStringsCont sc;
  TADOQueryObedo qWorkx{QStringLiteral("qWorkx")};
};

TEST_F(CanteenSqlTest, EveryListQueryOfTheFilterRuns) {
  const char *queries[] = {
      "SELECT Kategorie_Id, KategorieTxt FROM tkategorie ORDER BY KategorieTxt",
      "SELECT Skupina_Id, SkupinaTxt FROM tskupiny ORDER BY SkupinaTxt",
      "SELECT Trida_Id, TridaTxt FROM ttridy ORDER BY TridaTxt",
      "SELECT ZpusobPlatby_Id, ZpusobPlatbyTxt FROM tzpusobplatby ORDER BY ZpusobPlatbyTxt",
      "SELECT Vydejna_Id, VydejnaTxt FROM tvydejny ORDER BY VydejnaTxt",
      "SELECT Sluzba_Id, SluzbaTxt FROM tsluzby ORDER BY SluzbaTxt",
      "SELECT DruhPlatby_Id, DruhPlatbyTxt FROM tdruhplatby ORDER BY DruhPlatbyTxt",
      "SELECT Chod_Id, ChodTxt FROM tchody ORDER BY ChodTxt",
      "SELECT id, nazev FROM strediska ORDER BY nazev",
      "SELECT id, nazev FROM bufpokladny ORDER BY nazev",
      "SELECT id, nazev FROM bufskup ORDER BY nazev",
      "SELECT id, nazev FROM dodavatel WHERE ss IN (0,1) ORDER BY nazev",
      "SELECT Org_Id, OrgTxt FROM torg ORDER BY OrgTxt",
      "select DatumPlatby, DATE_ADD(LAST_DAY(DATE_SUB(DatumPlatby, interval 1 month)), interval 1 "
      "day) AS Obdobi, UPPER(DATE_ADD(LAST_DAY(DATE_SUB(DatumPlatby, interval 1 month)), "
      "interval 1 day)) AS ObdobiSQL FROM tplatby GROUP BY Obdobi ORDER BY DatumPlatby",
      "SELECT distinct tss.stravnik_id, CONCAT(StravnikPrijmeni, ' ', StravnikJmeno, ' - ', "
      "stravnikvarsymbol, '/', kategorietxt) as strav FROM tstravnicistat as tss left join "
      "tstravnici as ts on tss.stravnik_id = ts.stravnik_id left join tkategorie as tk on "
      "ts.kategorie_id = tk.kategorie_id where tss.sel = 1 AND not (CONCAT(StravnikPrijmeni, ' "
      "', StravnikJmeno, ' - ', stravnikvarsymbol, ' ', kategorietxt) is null) ORDER BY strav, "
      "PlatnostOd DESC",
      "SELECT id, jmeno FROM users ORDER BY jmeno",
  };
  for (const char *sql : queries) {
    SCOPED_TRACE(sql);
    TADOQueryX query(QStringLiteral("qList"));
    query.OpenSQL(QString::fromUtf8(sql));
    ASSERT_TRUE(query.Active()) << query.ErrMsg().toStdString();
    EXPECT_GT(query.RecordCount(), 0);
  }
  TADOQueryX months(QStringLiteral("qList"));
  months.OpenSQL(QString::fromUtf8(queries[13]));
  EXPECT_EQ(rows(months, {"ObdobiSQL"}), QStringList({"2010-09-01", "2010-10-01"}));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(CanteenSqlTest, AnnouncementQueriesFindWhatTheChipIsOwedToday) {
  qWorkx.OpenNamed(scGetObjednavky, {QStringLiteral("0A1B2C3D")});
  ASSERT_TRUE(qWorkx.Active()) << qWorkx.ErrMsg().toStdString();
  const QStringList fields{"Objednavka_id", "nazev", "ident", "Pocet", "Vyd"};
  EXPECT_EQ(rows(qWorkx, fields),
            QStringList({"1|Polévka|polevka|1|0", "2|Kuřecí řízek|rizek|2|0"}));

  qWorkx.OpenNamed(scGetBufetObj, {QStringLiteral("0A1B2C3D")});
  ASSERT_TRUE(qWorkx.Active()) << qWorkx.ErrMsg().toStdString();
  EXPECT_EQ(rows(qWorkx, {"id", "nazev", "Ident", "pocet", "vyd"}),
            QStringList({"1|Bageta šunková|bageta|1|0", "2|Káva|kava|2|0"}));

  // Already handed out, expired and chip-less diners.
  qWorkx.OpenNamed(scGetObjednavky, {QStringLiteral("11223344")});
  EXPECT_EQ(rows(qWorkx, fields), QStringList({"5|Polévka|polevka|1|1"}));
  for (const char *code : {"99887766", "ABCDEF12", ""}) {
    qWorkx.OpenNamed(scGetObjednavky, {QString::fromUtf8(code)});
    EXPECT_EQ(qWorkx.RecordCount(), 0) << code;
    qWorkx.OpenNamed(scGetBufetObj, {QString::fromUtf8(code)});
    EXPECT_EQ(qWorkx.RecordCount(), 0) << code;
  }

  // Marking, then the same query shows the item as handed out.
  EXPECT_EQ(RunCommandFmt(sc.Strings()[scVydatBufet], {2}), 1);
  qWorkx.OpenNamed(scGetBufetObj, {QStringLiteral("0A1B2C3D")});
  EXPECT_EQ(rows(qWorkx, {"id", "vyd"}), QStringList({"1|0", "2|1"}));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(CanteenSqlTest, CountsQueryGivesTheTerminalsCourses) {
  // The text sent for terminal 5 without a condition has an empty line in its place.
  const QString sent =
      Format(CountsQueryFormat().join(QStringLiteral("\r\n")) + "\r\n", {5, QString()});
  EXPECT_TRUE(sent.contains(QStringLiteral("\r\nand terminal_id = 5\r\n\r\n\r\n\r\ngroup by")));

  TADOQueryObedo qPocty(QStringLiteral("qPocty"));
  qPocty.SetSQLFormat(CountsQueryFormat());
  struct Case {
    int terminal;
    QString condition;
    QStringList rows;
  };
  const Case cases[] = {
      {5, QString(), {"1|1", "2|0"}},
      {5, QStringLiteral("AND ts.kategorie_id IN (2) "), {"1|0"}},
      {5, QStringLiteral("AND ts.kategorie_id IN (1,4) AND tobj.chod_id IN (2) "), {"2|0"}},
      {6, QString(), {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.condition.toStdString());
    qPocty.OpenFormatted({c.terminal, c.condition});
    ASSERT_TRUE(qPocty.Active()) << qPocty.ErrMsg().toStdString();
    EXPECT_EQ(rows(qPocty, {"CisloChodu", "pocet"}), c.rows);
  }
  // Handing out the main course raises its count.
  RunCommandFmt(sc.Strings()[scVydatObj], {2});
  qPocty.OpenFormatted({5, QString()});
  EXPECT_EQ(rows(qPocty, {"CisloChodu", "pocet"}), QStringList({"1|1", "2|2"}));
}

TEST_F(CanteenSqlTest, QuotedCodesStayData) {
  const int chips = scalar(QStringLiteral("select count(*) from tcipy")).toInt();
  const QString attacks[] = {
      QStringLiteral("x' OR '1'='1"),
      QStringLiteral("\\' OR 1=1 -- "),
      QStringLiteral("\\"),
      QStringLiteral("0A1B2C3D' #"),
      QStringLiteral("'; DELETE FROM tcipy; -- "),
      QStringLiteral("0A1B2C3D\\"),
      QString(QChar(0)) + QStringLiteral("' OR 1=1 #"),
  };
  for (const QString &code : attacks) {
    SCOPED_TRACE(code.toStdString());
    qWorkx.OpenNamed(scGetObjednavky, {SqlStringContents(code)});
    ASSERT_TRUE(qWorkx.Active()) << qWorkx.ErrMsg().toStdString();
    EXPECT_EQ(qWorkx.RecordCount(), 0);
    // The literal holds exactly the text (the driver cuts fetched text at a NUL, so such
    // a text cannot be compared after the round trip).
    if (code.contains(QChar(0)))
      continue;
    TADOQueryX echo(QStringLiteral("qEcho"));
    echo.OpenSQL(QStringLiteral("select '%1' as t").arg(SqlStringContents(code)));
    EXPECT_EQ(echo.FieldAsString(QStringLiteral("t")), code);
  }
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from tcipy")).toInt(), chips);

  // Unquoted, a code with a quote breaks the text: the server reports it.
  qWorkx.OpenNamed(scGetObjednavky, {QStringLiteral("O'Brien")});
  EXPECT_FALSE(qWorkx.Active());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("SQL syntax")));
}

} // namespace
