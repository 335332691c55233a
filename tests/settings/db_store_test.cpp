/*
 * Tests TNastaveniX keeping settings in database tables through a TADOConnectionX opened on the
 * data source named by HLASATEL_DB_DSN. Each test starts and ends by dropping nast_global and
 * nast_user, adds items with a name, value class and store type, then runs SaveConf or LoadConf
 * and checks the tables through information_schema and plain SELECTs. Items are addressed by the
 * order in which they were added, so the indices passed to Items() follow the add() calls.
 */
#include "common/test_support.h"
#include "data/ado_connection_x.h"
#include "data/field.h"
#include "settings/nastaveni_x.h"
#include "test_printers.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Settings in tables of the db service's database; the tables are made afresh for each test.
class DatabaseStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    connection = std::make_unique<TADOConnectionX>(
        QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=%1")
            .arg(RequiredEnv("HLASATEL_DB_DSN")));
    // Tables left over from an earlier, aborted run are removed before the test creates its own.
    dropTables();
    nast.Connection = connection.get();
  }
  void TearDown() override { dropTables(); }

  void dropTables() { connection->execute("DROP TABLE IF EXISTS nast_global, nast_user"); }

  TNastaveniItem *add(const QString &name, TVCLType type, TStoreType store,
                      const SettingValue &value = {}) {
    // Appends a new item to the collection of nast, so its index is the number of items added
    // before it.
    TNastaveniItem *item = nast.Nastaveni().Add();
    item->setValueName(name);
    item->setVCLType(type);
    item->setStoreType(store);
    item->setValue(value);
    return item;
  }

  // The rows of a query as texts, columns separated by "|", NULL as "null".
  QStringList rows(const QString &sql) {
    QStringList out;
    for (const auto &row : connection->query(sql).rows) {
      QStringList cells;
      for (const QVariant &v : row)
        cells << (v.isValid() ? ValueText(v) : QStringLiteral("null"));
      out << cells.join(u'|');
    }
    return out;
  }

  std::unique_ptr<TADOConnectionX> connection;
  TNastaveniX nast;
};

} // namespace

TEST_F(DatabaseStoreTest, GlobalTableGetsItsRowAndMissingColumns) {
  // Only Format exists beforehand; SaveConf must add a column for each other item.
  connection->execute("CREATE TABLE nast_global (Format VARCHAR(250))");
  nast.GlobalDB = "nast_global";
  add("Format", tv_Text, stGlobalDB, QString::fromUtf8("#ident# – kusů"));
  add("KusPol", tv_Checked, stGlobalDB, "True");
  add("Termid", tv_Value, stGlobalDB, "12");
  add("Caption", tv_Caption, stGlobalDB, "c");
  add("Note", tv_Text, stGlobalDB); // empty: NULL
  nast.SaveConf();

  // The column type follows the value class: a checkbox becomes an unsigned tinyint that is NOT
  // NULL with default 0, an integer becomes int, a caption varchar(50) and text varchar(250).
  EXPECT_EQ(rows("SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT FROM "
                 "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                 "TABLE_NAME = 'nast_global' ORDER BY ORDINAL_POSITION"),
            QStringList({"Format|varchar(250)|YES|NULL", "KusPol|tinyint(3) unsigned|NO|0",
                         "Termid|int(11)|YES|NULL", "Caption|varchar(50)|YES|NULL",
                         "Note|varchar(250)|YES|NULL"}));
  // The single row holds each value, with True stored as 1 and the empty Note as NULL.
  EXPECT_EQ(rows("SELECT * FROM nast_global"),
            QStringList({QString::fromUtf8("#ident# – kusů|1|12|c|null")}));

  nast.Items(1)->setAsBoolean(false);
  nast.Items(2)->setAsInteger(-3);
  nast.Items(4)->setAsString("note");
  // A second save updates the same row rather than adding another.
  nast.SaveConf();
  EXPECT_EQ(rows("SELECT * FROM nast_global"),
            QStringList({QString::fromUtf8("#ident# – kusů|0|-3|c|note")}));

  TNastaveniX fresh;
  fresh.Connection = connection.get();
  fresh.GlobalDB = "nast_global";
  // The loop then sets the value class and store type on each copy, so LoadConf reads every column
  // with the class it was saved with.
  fresh.Nastaveni().Assign(nast.Nastaveni());
  for (int i = 0; i < fresh.Count(); ++i) {
    fresh.Items(i)->setVCLType(nast.Items(i)->VCLType());
    fresh.Items(i)->setStoreType(stGlobalDB);
  }
  TNastaveniItem *missing = fresh.Nastaveni().Add();
  missing->setValueName("NoColumn");
  missing->setStoreType(stGlobalDB);
  missing->setValue("kept");
  // Integers come back as qint64, and an item with no matching column keeps the value it had.
  fresh.LoadConf();
  EXPECT_EQ(fresh.Items(0)->Value(), QString::fromUtf8("#ident# – kusů"));
  EXPECT_EQ(fresh.Items(1)->Value(), false);
  EXPECT_EQ(fresh.Items(2)->Value(), qint64(-3));
  EXPECT_EQ(fresh.Items(4)->Value(), "note");
  EXPECT_EQ(missing->Value(), "kept");
}

TEST_F(DatabaseStoreTest, ReadingNormalisesByValueClass) {
  connection->execute("CREATE TABLE nast_global (c1 INTEGER, c2 INTEGER, c3 INTEGER, "
                      "t1 VARCHAR(20), t2 VARCHAR(20), t3 VARCHAR(20), n1 INTEGER)");
  nast.GlobalDB = "nast_global";
  struct Case {
    const char *column;
    TVCLType type;
    SettingValue expected;
  };
  // With no rows, a checkbox reads false, text reads empty and an integer reads null.
  const Case emptyTable[] = {
      {"c1", tv_Checked, false}, {"t1", tv_Text, ""}, {"n1", tv_Value, SettingValue::null()}};
  for (const Case &c : emptyTable)
    add(c.column, c.type, stGlobalDB, "before");
  nast.LoadConf();
  for (int i = 0; i < nast.Count(); ++i)
    EXPECT_EQ(nast.Items(i)->Value(), emptyTable[i].expected) << emptyTable[i].column;

  connection->execute("INSERT INTO nast_global VALUES (NULL, 1, 5, NULL, 'False', '0', NULL)");
  connection->execute("INSERT INTO nast_global VALUES (1, 1, 1, 'second', 'row', 'x', 1)");
  nast.Nastaveni().Clear();
  // Only the first inserted row is read. A checkbox is true for any nonzero number, false for NULL
  // and false for the texts 'False' and '0'; the same column read as text keeps 'False'.
  const Case firstRow[] = {{"c1", tv_Checked, false},
                           {"c2", tv_Checked, true},
                           {"c3", tv_Checked, true},
                           {"t1", tv_Text, ""},
                           {"t2", tv_Checked, false},
                           {"t3", tv_Checked, false},
                           {"n1", tv_Value, SettingValue::null()},
                           {"t2", tv_Text, "False"}};
  for (const Case &c : firstRow)
    add(c.column, c.type, stGlobalDB, "before");
  nast.LoadConf();
  for (int i = 0; i < nast.Count(); ++i)
    EXPECT_EQ(nast.Items(i)->Value(), firstRow[i].expected) << firstRow[i].column;
  // A null integer still gives 0 through AsInteger.
  EXPECT_EQ(nast.Items(6)->AsInteger(), 0);

  connection->execute("UPDATE nast_global SET t1 = 'abc'");
  nast.Nastaveni().Clear();
  add("t1", tv_Checked, stGlobalDB);
  // Text that is neither a number nor a boolean word cannot become a checkbox value, and LoadConf
  // throws.
  EXPECT_THROW(nast.LoadConf(), EVariantError);
}

TEST_F(DatabaseStoreTest, UserRowIsFoundOrAppendedForTheUser) {
  connection->execute("CREATE TABLE nast_user (id INTEGER AUTO_INCREMENT PRIMARY KEY, "
                      "user_id INTEGER, Format VARCHAR(250))");
  connection->execute("INSERT INTO nast_user (user_id, Format) VALUES (7, 'seven')");
  nast.UserDB.UserDB = "nast_user";
  nast.UserDB.UserFld = "user_id";
  add("Format", tv_Text, stUserDB, "dflt");
  add("UseDisp", tv_Checked, stUserDB, "True");

  // UserID 0 makes both LoadConf and SaveConf leave the table and the values untouched.
  nast.UserDB.UserID = 0; // no user: not usable
  nast.LoadConf();
  nast.SaveConf();
  EXPECT_EQ(nast.Items(0)->Value(), "dflt");
  EXPECT_EQ(rows("SELECT user_id, Format FROM nast_user"), QStringList({"7|seven"}));

  nast.UserDB.UserID = 7;
  nast.LoadConf();
  EXPECT_EQ(nast.Items(0)->Value(), "seven");
  // UseDisp has no column yet, so its value is kept and turned from "True" into a boolean.
  EXPECT_EQ(nast.Items(1)->Value(), true); // no column yet: kept, then normalised
  nast.Items(0)->setAsString("sedm");
  // The save adds the UseDisp column and updates the row of user 7 in place.
  nast.SaveConf();

  nast.UserDB.UserID = 8;
  nast.Items(0)->setAsString("eight");
  nast.Items(1)->setAsBoolean(false);
  // No row has user_id 8, so this save appends one.
  nast.SaveConf();
  EXPECT_EQ(rows("SELECT user_id, Format, UseDisp FROM nast_user ORDER BY user_id"),
            QStringList({"7|sedm|1", "8|eight|0"}));
}

// A missing table throws EDatabaseError from both load and save, each still firing its after event
// first.
TEST_F(DatabaseStoreTest, DatabaseErrorsEndTheRunAfterTheAfterEvent) {
  nast.GlobalDB = "nast_missing_table";
  add("Format", tv_Text, stGlobalDB, "x");
  int afterEvents = 0;
  nast.OnNasAfterLoadConf = nast.OnNasAfterSaveConf = [&](QObject *) { ++afterEvents; };
  EXPECT_THROW(nast.LoadConf(), EDatabaseError);
  EXPECT_THROW(nast.SaveConf(), EDatabaseError);
  EXPECT_EQ(afterEvents, 2);
  // The failed load leaves the item's value as it was.
  EXPECT_EQ(nast.Items(0)->Value(), "x");
}
