// Which indexes serve a lookup, and the database check on a scratch copy of the canteen's
// tables: a missing index is reported with the SQL that adds it, the SQL mends it, and the
// check itself changes nothing.
#include "data/db_test_support.h"
#include "data/index_check.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// One arrangement of tobjednavky's indexes, each given as its column names in index order, and
// whether that arrangement serves the lookup.
struct ServesCase {
  const char *what;
  std::vector<QStringList> indexes; // of the table tobjednavky
  bool served;
};

TEST(IndexCheck, AnIndexServesALookupWhenItLeadsWithItsColumnsInOrder) {
  const IndexNeed need{"tobjednavky", {"datum", "chod_id"}, "ix_x", "a query"};
  // An index serves when its leading columns are the lookup's columns in the same order, in any
  // letter case; datum, stravnik_id, chod_id fails because stravnik_id comes between the two.
  const ServesCase cases[] = {
      {"the same columns", {{"datum", "chod_id"}}, true},
      {"more columns after them", {{"datum", "chod_id", "platne"}}, true},
      {"names in another case", {{"DATUM", "Chod_Id"}}, true},
      {"one of several indexes", {{"objednavka_id"}, {"datum", "chod_id"}}, true},
      {"the columns the other way round", {{"chod_id", "datum"}}, false},
      {"only the first column", {{"datum"}}, false},
      {"only the first column, then another", {{"datum", "stravnik_id", "chod_id"}}, false},
      {"no index", {}, false},
  };
  for (const ServesCase &c : cases) {
    SCOPED_TRACE(c.what);
    // MissingIndexes takes the needs and a map from each table name to its indexes, and returns
    // the needs that no index serves.
    const TableIndexes indexes{{"tobjednavky", c.indexes}};
    EXPECT_EQ(MissingIndexes({need}, indexes).empty(), c.served);
  }
  EXPECT_EQ(MissingIndexes({need}, {{"tchody", {{"datum", "chod_id"}}}}).size(), 1u)
      << "an index of another table serves nothing";
}

TEST(IndexCheck, TheSqlAddsTheIndexUnderItsName) {
  EXPECT_EQ(CreateIndexSql({"tobjednavky", {"datum", "chod_id"}, "ix_tobjednavky_datum_chod", ""}),
            "CREATE INDEX ix_tobjednavky_datum_chod ON tobjednavky (datum, chod_id)");
  // Under the name PRIMARY the SQL adds a primary key instead of creating a named index.
  EXPECT_EQ(CreateIndexSql({"tchody", {"chod_id"}, "PRIMARY", ""}),
            "ALTER TABLE tchody ADD PRIMARY KEY (chod_id)");
}

// The canteen's tables copied empty, with their indexes, into a database of this test alone,
// so that dropping indexes leaves the shared fixture as it is.
class IndexCheckDbTest : public DbTest {
protected:
  // No rollback, because CREATE DATABASE and DROP INDEX are DDL and would commit the transaction
  // anyway.
  IndexCheckDbTest() : DbTest(false) {}

  void SetUp() override {
    DbTest::SetUp();
    fixture = scalar(QStringLiteral("select database()"));
    // The process id in the database name keeps test processes that run at the same time out of
    // each other's scratch databases.
    scratch = QStringLiteral("index_check_%1").arg(QCoreApplication::applicationPid());
    connection->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(scratch));
    connection->execute(QStringLiteral("CREATE DATABASE %1").arg(scratch));
    // The table list is read while the connection is still on the fixture database, before USE
    // switches it to the scratch one.
    const ResultSet tables = connection->query(QStringLiteral("show tables"));
    connection->execute(QStringLiteral("USE %1").arg(scratch));
    // CREATE TABLE LIKE copies each table's columns and indexes but no rows.
    for (const auto &row : tables.rows)
      connection->execute(
          QStringLiteral("CREATE TABLE %1 LIKE %2.%1").arg(row[0].toString(), fixture));
  }

  void TearDown() override {
    // USE first switches the connection back to the fixture, so it is not left pointing at the
    // database being dropped.
    connection->execute(QStringLiteral("USE %1").arg(fixture));
    connection->execute(QStringLiteral("DROP DATABASE %1").arg(scratch));
    DbTest::TearDown();
  }

  // Every table's columns and indexes, to see that nothing changed.
  QString schema() {
    // Index entries and columns, each in a fixed order, are flattened into one string, so two
    // snapshots are equal exactly when neither changed.
    QString text;
    for (const char *sql :
         {"select table_name, index_name, seq_in_index, column_name, non_unique from "
          "information_schema.statistics where table_schema = database() order by 1, 2, 3",
          "select table_name, column_name, column_type, is_nullable from "
          "information_schema.columns where table_schema = database() order by 1, 2"})
      for (const auto &row : connection->query(QString::fromUtf8(sql)).rows)
        for (const QVariant &value : row)
          text += ValueText(value) + QLatin1Char('|');
    return text;
  }

  QString fixture, scratch;
};

TEST_F(IndexCheckDbTest, TheCanteenSchemaHasEveryIndex) {
  // The scratch copy has all of the fixture's indexes, so the report lists none missing and
  // consists of the single line of text.
  const IndexReport report = CheckDatabaseIndexes(*connection);
  EXPECT_TRUE(report.missing.empty()) << report.text.toStdString();
  EXPECT_EQ(report.text, "Every index the queries use is present.\n");
}

TEST_F(IndexCheckDbTest, AMissingIndexIsReportedWithItsSqlWhichMendsIt) {
  const struct {
    const char *drop;
    const char *reported;
  } cases[] = {
      {"ALTER TABLE tobjednavky DROP INDEX ix_tobjednavky_datum_chod",
       "CREATE INDEX ix_tobjednavky_datum_chod ON tobjednavky (datum, chod_id);"},
      {"ALTER TABLE tcipy DROP INDEX ux_tcipy_cipkod",
       "CREATE INDEX ux_tcipy_cipkod ON tcipy (cipkod);"},
      {"ALTER TABLE tstravnici DROP INDEX ix_tstravnici_cip",
       "CREATE INDEX ix_tstravnici_cip ON tstravnici (cip_id);"},
      {"ALTER TABLE tuctenky DROP INDEX ix_tuctenky_datum_stravnik",
       "CREATE INDEX ix_tuctenky_datum_stravnik ON tuctenky (datum, stravnik_id);"},
      {"ALTER TABLE rtr_messes DROP INDEX ux_rtr_messes_terminal_meal",
       "CREATE INDEX ux_rtr_messes_terminal_meal ON rtr_messes (terminal_id, meal_id);"},
      {"ALTER TABLE tstravnicistat DROP PRIMARY KEY",
       "ALTER TABLE tstravnicistat ADD PRIMARY KEY (stravnik_id);"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.drop);
    // Each case drops one index, and the SQL from the report puts it back at the end of the case,
    // so every case starts from the full schema.
    connection->execute(QString::fromUtf8(c.drop));
    const QString before = schema();
    const IndexReport report = CheckDatabaseIndexes(*connection);
    EXPECT_EQ(schema(), before) << "the check changed the database";
    ASSERT_EQ(report.missing.size(), 1u) << report.text.toStdString();
    // The report's text gives the SQL ending with a semicolon, while CreateIndexSql returns it
    // without one.
    EXPECT_TRUE(report.text.contains(QString::fromUtf8(c.reported))) << report.text.toStdString();
    connection->execute(CreateIndexSql(report.missing[0]));
    EXPECT_TRUE(CheckDatabaseIndexes(*connection).missing.empty());
  }
}

TEST_F(IndexCheckDbTest, AnIndexOfTheTwoColumnsServesBothLookupsOfTheOrders) {
  // Without either index of the orders both lookups are reported; one index made of the
  // date alone serves neither.
  connection->execute(
      QStringLiteral("ALTER TABLE tobjednavky DROP INDEX ix_tobjednavky_datum_chod, "
                     "DROP INDEX ix_tobjednavky_datum_stravnik, ADD INDEX d (datum)"));
  // With both two-column indexes gone, the single-column index on datum does not lead with either
  // lookup's two columns, so both needs are reported.
  const IndexReport report = CheckDatabaseIndexes(*connection);
  ASSERT_EQ(report.missing.size(), 2u) << report.text.toStdString();
  // The missing needs come in a fixed order, with the stravnik lookup before the chod lookup.
  EXPECT_EQ(report.missing[0].name, "ix_tobjednavky_datum_stravnik");
  EXPECT_EQ(report.missing[1].name, "ix_tobjednavky_datum_chod");
}

} // namespace
