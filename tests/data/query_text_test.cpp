// The data layer's texts that need no server: the log record, connection strings, value
// texts and the quoting helper.
#include "data/ado_connection_x.h"
#include "data/ado_query_x.h"
#include "data/field.h"
#include "data/sql_quote.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(QueryLogRecord, IsTheRecordByteForByte) {
  // 1250 ms is shown as "1.25 s". The record ends at the dashed line with no CR LF, which the log
  // writer adds.
  const QString record =
      QueryLogRecord(QStringLiteral("qWorkx"), QDateTime(QDate(2010, 9, 21), QTime(7, 5, 3)), 1250,
                     QStringLiteral("[ma-3.1.15]Table 'x' doesn't exist"),
                     QStringLiteral("#Get\r\n\r\nselect 1\r\n"), QStringLiteral("n/a"));
  EXPECT_EQ(record, QStringLiteral("#++++++++++++++++++++++++++++++++++++++++++++++++++++++++++\r\n"
                                   "#Command : 'qWorkx'\r\n"
                                   "#Date / Time : 21.09.2010 / 07:05:03\r\n"
                                   "#OpenTime : 1250 ms (1.25 s)\r\n"
                                   "#RECORDS  : n/a\r\n"
                                   "#ERROR  : '[ma-3.1.15]Table 'x' doesn't exist'\r\n"
                                   "#**********************************************************\r\n"
                                   "#CommandText : \r\n"
                                   "\r\n"
                                   "#Get\r\n\r\nselect 1\r\n"
                                   "#----------------------------------------------------------"));
}

TEST(QueryLogRecord, SecondsUseTheShortestTextAndTheSystemSeparator) {
  // The default locale is saved and restored at the end so that the changes below do not leak into
  // other tests.
  const QLocale saved;
  struct Case {
    uint32_t ms;
    QLocale::Language language;
    const char *seconds;
  };
  // Seconds are ms / 1000 with no trailing zeros: 1000 gives "1", 1500 gives "1.5", 7 gives
  // "0.007". Czech uses its comma, so 1250 gives "1,25".
  const Case cases[] = {{0, QLocale::C, "0"},
                        {1000, QLocale::C, "1"},
                        {1500, QLocale::C, "1.5"},
                        {7, QLocale::C, "0.007"},
                        {1250, QLocale::Czech, "1,25"}};
  for (const Case &c : cases) {
    QLocale::setDefault(QLocale(c.language));
    const QString record = QueryLogRecord(QStringLiteral("q"), QDateTime::currentDateTime(), c.ms,
                                          QString(), QString(), QStringLiteral("3"));
    EXPECT_TRUE(record.contains(
        QStringLiteral("#OpenTime : %1 ms (%2 s)\r\n").arg(c.ms).arg(QString::fromUtf8(c.seconds))))
        << record.toStdString();
  }
  QLocale::setDefault(saved);
}

TEST(ConnectionString, TheProgramsFormNamesTheOdbcDataSources) {
  // Data Source is split at commas, each part trimmed, empty parts dropped and each wrapped as
  // DSN={…}. User ID becomes UID and Password becomes PWD, keeping the '=' inside "a=b". Provider
  // and Persist Security Info are dropped. A string with no Data Source passes through unchanged
  // with no names, and an empty or blank Data Source gives "DSN=" and no names.
  const struct {
    const char *given;
    QStringList odbc;
    QStringList names;
  } cases[] = {
      {"Provider=MSDASQL.1;Persist Security Info=False;Data Source=jidelna",
       {"DSN={jidelna}"},
       {"jidelna"}},
      {"Provider=MSDASQL.1;Persist Security Info=False;Data Source=Moje DB;User ID=kuchar;"
       "Password=a=b",
       {"DSN={Moje DB};UID=kuchar;PWD=a=b"},
       {"Moje DB"}},
      {"Data Source=kantyna1,kantyna2, kantyna 3 ,",
       {"DSN={kantyna1}", "DSN={kantyna2}", "DSN={kantyna 3}"},
       {"kantyna1", "kantyna2", "kantyna 3"}},
      {"Data Source=", {"DSN="}, {}},
      {"Data Source= , ", {"DSN="}, {}},
      {"DSN=jidelna;OPTION=3", {"DSN=jidelna;OPTION=3"}, {}},
      {"", {""}, {}},
  };
  for (const auto &c : cases) {
    const auto sources = TADOConnectionX::ToOdbcSources(QString::fromUtf8(c.given));
    EXPECT_EQ(sources.connectionStrings, c.odbc) << c.given;
    EXPECT_EQ(sources.names, c.names) << c.given;
    EXPECT_TRUE(sources.refusal.isEmpty()) << c.given;
  }
}

// A data source value can set no driver option: refused whole, with the name at fault.
TEST(ConnectionString, ADataSourceWithOptionCharactersIsRefused) {
  // Any value holding ";", "=", "{" or "}" is refused. In a list, only the offending part is named
  // ("good,Name;PORT=1" names "Name;PORT=1"). Spaces, hyphens and accented letters pass.
  const struct {
    const char *dataSource;
    const char *named; // the name the message names; null when the value is fine
  } cases[] = {
      {"NoSuchDSN;DSN=Other", "NoSuchDSN;DSN=Other"},
      {"Name;PORT=1", "Name;PORT=1"},
      {"{x}", "{x}"},
      {"x}", "x}"},
      {"a=b", "a=b"},
      {"good,Name;PORT=1", "Name;PORT=1"},
      {"kantyna", nullptr},
      {"Moje kantyna", nullptr},
      {"kantyna1,kantyna2", nullptr},
      {"jídelna-2", nullptr},
  };
  for (const auto &c : cases) {
    const QString value = QString::fromUtf8(c.dataSource);
    // The standalone check and ToOdbcSources must give the same refusal text.
    const QString refusal = TADOConnectionX::DataSourceRefusal(value);
    const auto sources = TADOConnectionX::ToOdbcSources(
        QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=") + value);
    if (!c.named) {
      EXPECT_TRUE(refusal.isEmpty()) << c.dataSource;
      EXPECT_TRUE(sources.refusal.isEmpty()) << c.dataSource;
      continue;
    }
    EXPECT_EQ(refusal, QStringLiteral("The data source \"%1\" is refused: an ODBC data source "
                                      "name may not contain \";\", \"=\", \"{\" or \"}\".")
                           .arg(QString::fromUtf8(c.named)))
        << c.dataSource;
    EXPECT_EQ(sources.refusal, refusal) << c.dataSource;
    // A refusal yields no connection strings at all, not even for the acceptable parts of a list.
    EXPECT_TRUE(sources.connectionStrings.isEmpty()) << c.dataSource;

    // The connection never reaches the driver with it.
    TADOConnectionX connection(QStringLiteral("Data Source=") + value);
    // The refused value leaves no ODBC string, and Open throws the refusal text instead of
    // connecting.
    EXPECT_TRUE(connection.odbcConnectionString().isEmpty());
    try {
      connection.Open();
      ADD_FAILURE() << "connected with " << c.dataSource;
    } catch (const EDatabaseError &error) {
      EXPECT_EQ(error.message(), refusal);
    }
  }
}

TEST(ValueText, ReadsEachTypeAsFieldsShowIt) {
  // The integer -1 marks cases with no integer reading, namely date and time. 2.5 reads as 3, " 17
  // " is shown as given but read as 17, and 4000000000 is past the 32-bit range yet fits qint64.
  const struct {
    QVariant value;
    const char *text;
    qint64 integer;
  } cases[] = {
      {QVariant(), "", 0},
      {QVariant(qint64(-12)), "-12", -12},
      {QVariant(2.0), "2", 2},
      {QVariant(2.5), "2.5", 3},
      {QVariant(QStringLiteral(" 17 ")), " 17 ", 17},
      {QVariant(QDate(2010, 9, 1)), "2010-09-01", -1},
      {QVariant(QTime(10, 15)), "10:15:00", -1},
      {QVariant(true), "true", 1},
      {QVariant(short(-7)), "-7", -7},
      {QVariant(4000000000u), "4000000000", 4000000000},
  };
  const QLocale saved;
  // The C locale makes 2.5 print with a dot.
  QLocale::setDefault(QLocale::c());
  for (const auto &c : cases) {
    EXPECT_EQ(ValueText(c.value), QString::fromUtf8(c.text));
    if (c.integer != -1) {
      EXPECT_EQ(ValueInteger(c.value), c.integer) << c.text;
    }
  }
  QLocale::setDefault(saved);
  // Text that is not a number throws EDatabaseError instead of giving 0.
  EXPECT_THROW(ValueInteger(QStringLiteral("kus")), EDatabaseError);
  EXPECT_EQ(ValueAs(QStringLiteral("12"), FieldType::Integer), QVariant(qint64(12)));
  EXPECT_EQ(ValueAs(QStringLiteral("2024-02-29"), FieldType::Date), QVariant(QDate(2024, 2, 29)));
  // 2024-02-29 is a real leap day, but February 30 is not a valid date and throws.
  EXPECT_THROW(ValueAs(QStringLiteral("2024-02-30"), FieldType::Date), EDatabaseError);
}

// Only a result whose every column comes from one table can be edited and keyed.
TEST(SingleBaseTable, NamesTheTableEveryColumnComesFrom) {
  // Builds one field per given table name. All are named "c" and differ only in their base table.
  const auto columns = [](std::initializer_list<const char *> tables) {
    std::vector<FieldDef> fields;
    for (const char *table : tables) {
      FieldDef field;
      field.name = QStringLiteral("c");
      field.baseTable = QString::fromUtf8(table);
      fields.push_back(field);
    }
    return fields;
  };
  // An empty list, a computed column with no base table, or two different tables give an empty
  // name. "tsnd" and "TSND" count as one table, and the later spelling "TSND" is returned.
  const struct {
    std::vector<FieldDef> fields;
    const char *table;
  } cases[] = {
      {columns({}), ""},
      {columns({"tsnd", "tsnd"}), "tsnd"},
      {columns({"tsnd", "TSND"}), "TSND"}, // letter case aside, one table
      {columns({"tsnd", ""}), ""},         // a computed column
      {columns({"tobjednavky", "tchody"}), ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(SingleBaseTable(c.fields), QString::fromUtf8(c.table)) << c.table;
}

TEST(SqlStringContents, EscapesWhatCouldEndTheLiteral) {
  const struct {
    // Single quotes are doubled and backslashes doubled, so a\'b becomes a\\''b. NUL becomes \0,
    // double quotes and accented letters stay, and empty stays empty.
    QString text;
    QString contents;
  } cases[] = {
      {QStringLiteral("0A1B2C3D"), QStringLiteral("0A1B2C3D")},
      {QStringLiteral("O'Brien"), QStringLiteral("O''Brien")},
      {QStringLiteral("a\\'b"), QStringLiteral("a\\\\''b")},
      {QStringLiteral("Kuřecí \"řízek\""), QStringLiteral("Kuřecí \"řízek\"")},
      {QString(QChar(0)) + "x", QStringLiteral("\\0x")},
      {QString(), QString()},
  };
  for (const auto &c : cases)
    EXPECT_EQ(SqlStringContents(c.text), c.contents) << c.text.toStdString();
}
