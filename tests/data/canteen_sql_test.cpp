// The canteen's SQL texts run unchanged against the schema and fixtures, give the rows the
// announcement and the counts expect, and a chip code travels as a bound parameter: it
// finds exactly its own rows, whatever it holds, and never becomes SQL.
#include "counter/canteen_sql.h"
#include "data/ado_query_x.h"
#include "data/counts_query.h"
#include "data/db_test_support.h"
#include "data/strings_cont.h"

#include <QDateTime>
#include <QScopeGuard>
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
  qWorkx.OpenNamedWithParams(scGetObjednavky, {QStringLiteral("0A1B2C3D")});
  ASSERT_TRUE(qWorkx.Active()) << qWorkx.ErrMsg().toStdString();
  const QStringList fields{"Objednavka_id", "nazev", "ident", "Pocet", "Vyd"};
  EXPECT_EQ(rows(qWorkx, fields),
            QStringList({"1|Polévka|polevka|1|0", "2|Kuřecí řízek|rizek|2|0"}));

  qWorkx.OpenNamedWithParams(scGetBufetObj, {QStringLiteral("0A1B2C3D")});
  ASSERT_TRUE(qWorkx.Active()) << qWorkx.ErrMsg().toStdString();
  EXPECT_EQ(rows(qWorkx, {"id", "nazev", "Ident", "pocet", "vyd"}),
            QStringList({"1|Bageta šunková|bageta|1|0", "2|Káva|kava|2|0"}));

  // Already handed out, expired and chip-less diners.
  qWorkx.OpenNamedWithParams(scGetObjednavky, {QStringLiteral("11223344")});
  EXPECT_EQ(rows(qWorkx, fields), QStringList({"5|Polévka|polevka|1|1"}));
  for (const char *code : {"99887766", "ABCDEF12", ""}) {
    qWorkx.OpenNamedWithParams(scGetObjednavky, {QString::fromUtf8(code)});
    EXPECT_EQ(qWorkx.RecordCount(), 0) << code;
    qWorkx.OpenNamedWithParams(scGetBufetObj, {QString::fromUtf8(code)});
    EXPECT_EQ(qWorkx.RecordCount(), 0) << code;
  }

  // Marking, then the same query shows the item as handed out.
  EXPECT_EQ(RunCommand(sc.Strings()[scVydatBufet], {2}), 1);
  qWorkx.OpenNamedWithParams(scGetBufetObj, {QStringLiteral("0A1B2C3D")});
  EXPECT_EQ(rows(qWorkx, {"id", "vyd"}), QStringList({"1|0", "2|1"}));
  EXPECT_TRUE(boxes.boxes.empty());
}

// A mark changes a row only while it is not handed out: a second counter's mark of the same
// row changes nothing and keeps the first hand-out's time and source.
TEST_F(CanteenSqlTest, MarksChangeOnlyRowsNotHandedOutYet) {
  struct Case {
    int command;
    int key;
    const char *stamp; // the hand-out as the row shows it
    const char *backdate;
  };
  const Case cases[] = {
      {scVydatObj, 2,
       "select concat(VydanoKusu, '/', VydanoZdroj, '/', VydejPosledniCas) from tobjednavky "
       "where objednavka_id = 2",
       "update tobjednavky set VydanoZdroj = 3, VydejPosledniCas = '06:00:00' "
       "where objednavka_id = 2"},
      {scVydatBufet, 2, "select concat(vyd, '/', id_vyd, '/', vyddt) from poh where id = 2",
       "update poh set id_vyd = 3, vyddt = '2020-01-01 06:00:00' where id = 2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(RunCommand(sc.Strings()[c.command], {c.key}), 1);
    // Another source's earlier hand-out, so that an overwrite would show.
    connection->execute(QString::fromUtf8(c.backdate));
    const QString handedOut = scalar(QString::fromUtf8(c.stamp));
    EXPECT_EQ(RunCommand(sc.Strings()[c.command], {c.key}), 0);
    EXPECT_EQ(scalar(QString::fromUtf8(c.stamp)), handedOut);
  }
  // Rows the fixture holds as handed out already, and rows that are not there.
  EXPECT_EQ(RunCommand(sc.Strings()[scVydatObj], {5}), 0);
  EXPECT_EQ(RunCommand(sc.Strings()[scVydatBufet], {4}), 0);
  EXPECT_EQ(RunCommand(sc.Strings()[scVydatObj], {999}), 0);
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
  RunCommand(sc.Strings()[scVydatObj], {2});
  qPocty.OpenFormatted({5, QString()});
  EXPECT_EQ(rows(qPocty, {"CisloChodu", "pocet"}), QStringList({"1|1", "2|2"}));
}

// Orders of no piece, or of fewer, are left out like cancelled ones: never announced, never
// marked, never counted.
TEST_F(CanteenSqlTest, OrdersOfNoPieceAreLeftOut) {
  // The chip 0A1B2C3D's diner; course 1 shows what remains, course 2 what was handed out.
  connection->execute(QStringLiteral(
      "INSERT INTO tobjednavky (objednavka_id, datum, stravnik_id, chod_id, vydejna_id, kusu, "
      "VydanoKusu, platne) VALUES (20, CURDATE(), 1, 1, 1, -2, 0, 1), "
      "(21, CURDATE(), 1, 2, 1, 0, 1, 1), (22, CURDATE(), 1, 2, 1, -1, 1, 1)"));
  qWorkx.OpenNamedWithParams(scGetObjednavky, {QStringLiteral("0A1B2C3D")});
  ASSERT_TRUE(qWorkx.Active()) << qWorkx.ErrMsg().toStdString();
  EXPECT_EQ(rows(qWorkx, {"Objednavka_id"}), QStringList({"1", "2"}));

  TADOQueryObedo qPocty(QStringLiteral("qPocty"));
  qPocty.SetSQLFormat(CountsQueryFormat());
  qPocty.OpenFormatted({5, QString()});
  ASSERT_TRUE(qPocty.Active()) << qPocty.ErrMsg().toStdString();
  EXPECT_EQ(rows(qPocty, {"CisloChodu", "pocet"}), QStringList({"1|1", "2|0"}));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(CanteenSqlTest, AnyChipCodeFindsExactlyItsOwnRows) {
  const int chips = scalar(QStringLiteral("select count(*) from tcipy")).toInt();
  const QString codes[] = {
      QStringLiteral("x' OR '1'='1"),
      QStringLiteral("\\' OR 1=1 -- "),
      QStringLiteral("0A1B2C3D' #"),
      QStringLiteral("';DELETE FROM tcipy;"),
      QStringLiteral("0A1B2C3D\\"),
      QStringLiteral("100% _x_"),
      QStringLiteral("%"),
      QStringLiteral("čip Řízek žluťoučký"),
      QStringLiteral("\x01\x1b[2J\x7f\t\r\n\"?"),
      QString::fromLatin1("\xa0\xff\xfe\xb5\xd7"),
  };
  for (const QString &code : codes) {
    SCOPED_TRACE(code.toStdString());
    // The fixture chip with two meals today gets the code (undone by the test's rollback).
    ASSERT_EQ(
        connection->execute(QStringLiteral("update tcipy set cipkod = ? where cip_id = 1"), {code}),
        1);
    qWorkx.OpenNamedWithParams(scGetObjednavky, {code});
    ASSERT_TRUE(qWorkx.Active()) << qWorkx.ErrMsg().toStdString();
    EXPECT_EQ(rows(qWorkx, {"Objednavka_id"}), QStringList({"1", "2"}));
    qWorkx.OpenNamedWithParams(scGetBufetObj, {code});
    EXPECT_EQ(rows(qWorkx, {"id"}), QStringList({"1", "2"}));
    // A near miss finds nothing: the code is compared whole, as data.
    qWorkx.OpenNamedWithParams(scGetObjednavky, {code + QLatin1Char('x')});
    EXPECT_EQ(qWorkx.RecordCount(), 0);
  }
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text.toStdString();
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from tcipy")).toInt(), chips);
}

// The server's general log shows what reached it: the statement prepared with its marker,
// the code nowhere in a statement's text.
TEST_F(CanteenSqlTest, TheCodeNeverTravelsInTheStatementText) {
  const QString code = QStringLiteral("ZZ-%1").arg(QDateTime::currentMSecsSinceEpoch() % 1000000);
  TADOConnectionX admin(TestConnectionString());
  admin.execute(QStringLiteral("SET GLOBAL log_output = 'TABLE'"));
  admin.execute(QStringLiteral("SET GLOBAL general_log = 1"));
  const auto logOff =
      qScopeGuard([&] { admin.execute(QStringLiteral("SET GLOBAL general_log = 0")); });
  const QString session = scalar(QStringLiteral("select connection_id()"));

  qWorkx.OpenNamedWithParams(scGetObjednavky, {code});
  ASSERT_TRUE(qWorkx.Active()) << qWorkx.ErrMsg().toStdString();
  EXPECT_EQ(RunCommand(sc.Strings()[scVydatObj], {qint64(424242)}), 0);

  const ResultSet logged = admin.query(
      QStringLiteral("select command_type, convert(argument using utf8mb4) from mysql.general_log "
                     "where thread_id = ?"),
      {session.toLongLong()});
  QStringList prepared;
  for (const auto &row : logged.rows) {
    const QString type = row[0].toString(), text = row[1].toString();
    if (type == QLatin1String("Query") || type == QLatin1String("Prepare")) {
      EXPECT_FALSE(text.contains(code)) << type.toStdString() << ": " << text.toStdString();
      EXPECT_FALSE(text.contains(QStringLiteral("424242"))) << text.toStdString();
    }
    if (type == QLatin1String("Prepare"))
      prepared << text;
  }
  // Both statements prepared with their markers.
  EXPECT_EQ(prepared.filter(QStringLiteral("where tc.cipkod = ?")).size(), 1)
      << prepared.join("\n").toStdString();
  EXPECT_EQ(prepared.filter(QStringLiteral("WHERE objednavka_id = ?")).size(), 1);
}

} // namespace
