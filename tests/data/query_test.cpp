// TADOQueryX against the test database: logged open and execute, the log record, the error
// box, named and formatted texts, list fillers and the data layer's own errors.
#include "counter/canteen_sql.h"
#include "data/ado_query_x.h"
#include "data/db_test_support.h"
#include "data/log_file.h"
#include "data/strings_cont.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class QueryTest : public DbTest {};

// The line ending of every log line.
const QString kCrLf = QStringLiteral("\r\n");

// The record expected in a log for a failed command, with the date line taken from the
// actual text (checked to be a well-formed time within a minute of now).
QString ExpectedRecord(const QString &actual, const QString &name, const QString &error,
                       const QString &sqlText) {
  // The date line is read from the actual text because its time cannot be predicted. It captures
  // "dd.MM.yyyy / HH:mm:ss".
  const QRegularExpression dateLine(
      QStringLiteral("#Date / Time : (\\d\\d\\.\\d\\d\\.\\d{4} / \\d\\d:\\d\\d:\\d\\d)\r\n"));
  const QRegularExpressionMatch match = dateLine.match(actual);
  EXPECT_TRUE(match.hasMatch()) << actual.toStdString();
  const QDateTime when =
      QDateTime::fromString(match.captured(1), QStringLiteral("dd.MM.yyyy / HH:mm:ss"));
  // A time more than 60 s from now, or one that does not parse, fails here.
  EXPECT_LE(qAbs(when.secsTo(QDateTime::currentDateTime())), 60);
  // A failed command logs "0 ms (0 s)" and "n/a" records. The SQL text brings its own final CR LF
  // before the dashed line, and the writer adds the CR LF after the dashes.
  return QStringLiteral("#") + QString(58, '+') + kCrLf + "#Command : '" + name + "'" + kCrLf +
         "#Date / Time : " + match.captured(1) + kCrLf + "#OpenTime : 0 ms (0 s)" + kCrLf +
         "#RECORDS  : n/a" + kCrLf + "#ERROR  : '" + error + "'" + kCrLf + "#" + QString(58, '*') +
         kCrLf + "#CommandText : " + kCrLf + kCrLf + sqlText + "#" + QString(58, '-') + kCrLf;
}

TEST_F(QueryTest, FailingRunCommandFmtShowsOneBoxAndAppendsTheExactRecord) {
  // %0:d takes argument 0 as an integer, so {7} gives "WHERE id = 7".
  const QString format =
      QStringLiteral("#Mark\r\n\r\nUPDATE nosuchtable SET a = 1\r\nWHERE id = %0:d");
  // -1 means the command failed. A success returns the number of rows affected, including 0.
  EXPECT_EQ(RunCommandFmt(format, {7}), -1);

  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].kind, mkError);
  const QString error = boxes.boxes[0].text;
  EXPECT_TRUE(error.contains(QStringLiteral("nosuchtable"))) << error.toStdString();
  // The box shows the driver's text unchanged, which starts with its "[ma-" tag.
  EXPECT_TRUE(error.startsWith(QStringLiteral("[ma-"))) << "the driver's own text";

  // The log folder has no trailing separator and did not exist: it is created, the file is inside.
  const QString log = logText(QStringLiteral("G_CommSQL"));
  // The logged text ends with CR LF although the format had none after its last line.
  const QString sqlText =
      QStringLiteral("#Mark\r\n\r\nUPDATE nosuchtable SET a = 1\r\nWHERE id = 7\r\n");
  // Comparing the whole text proves the log holds exactly one record.
  EXPECT_EQ(log, ExpectedRecord(log, QStringLiteral("G_CommSQL"), error, sqlText));

  // The caller goes on; a second failure appends a second record.
  EXPECT_EQ(RunCommandFmt(format, {8}), -1);
  // A second failure appends rather than overwrites, so the command's header appears twice.
  EXPECT_EQ(logText(QStringLiteral("G_CommSQL")).count(QStringLiteral("#Command : 'G_CommSQL'")),
            2);
}

TEST_F(QueryTest, FailedOpenLogsZeroTimeAndNoRowsAndLeavesTheQueryClosed) {
  TADOQueryObedo qPocty(QStringLiteral("qPocty"));
  // Each item is written followed by CR LF, so the trailing empty item gives the blank line before
  // "#---" checked below.
  qPocty.SetSQLFormat({QStringLiteral("#Vydej"), QStringLiteral("select nothing from nowhere"),
                       QStringLiteral("where x = %0:d"), QString()});
  qPocty.OpenFormatted({5});
  EXPECT_FALSE(qPocty.Active());
  // A failed open records 0 ms, which matches the "0 ms (0 s)" line in the log.
  EXPECT_EQ(qPocty.ExecTime(), 0u);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(qPocty.ErrMsg(), boxes.boxes[0].text);

  const QString log = logText(QStringLiteral("qPocty"));
  EXPECT_TRUE(log.contains(QStringLiteral("\r\n#OpenTime : 0 ms (0 s)\r\n")));
  EXPECT_TRUE(log.contains(QStringLiteral("\r\n#RECORDS  : n/a\r\n")));
  EXPECT_TRUE(log.contains(QStringLiteral(
      "#CommandText : \r\n\r\n#Vydej\r\nselect nothing from nowhere\r\nwhere x = 5\r\n\r\n#---")));

  // The caller's next read fails with the data layer's error.
  try {
    qPocty.RecordCount();
    // If RecordCount returned instead of throwing, this fails the test.
    FAIL() << "a closed query has no row count";
  } catch (const EDatabaseError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("Cannot perform this operation on a closed dataset"));
  }

  // A later success clears the error.
  qPocty.OpenSQL(QStringLiteral("select 1 as one"));
  EXPECT_TRUE(qPocty.Active());
  EXPECT_TRUE(qPocty.ErrMsg().isEmpty());
}

TEST_F(QueryTest, OpenNamedTakesTheContainersTextOrWarnsWithoutOne) {
  TADOQueryObedo qWorkx(QStringLiteral("qWorkx"));
  // An open result comes first so the test can show that the warning leaves it untouched.
  qWorkx.OpenSQL(QStringLiteral("select 1 as keep"));
  // With no strings container, OpenNamed warns and returns without running anything, so the "keep"
  // row stays open.
  qWorkx.OpenNamed(1, {QStringLiteral("0A1B2C3D")});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("No Strs container. Exiting command."));
  EXPECT_EQ(boxes.boxes[0].kind, mkWarning);
  EXPECT_TRUE(qWorkx.Active());
  EXPECT_EQ(qWorkx.FieldAsInteger(QStringLiteral("keep")), 1);

  qWorkx.OpenNamedWithParams(1, {QStringLiteral("0A1B2C3D")});
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("No Strs container. Exiting command."));
  EXPECT_EQ(qWorkx.FieldAsInteger(QStringLiteral("keep")), 1);

  // The canteen's texts and one with a format placeholder.
  TStringsCont sc;
  // One item with a placeholder is appended to the canteen's texts, and OpenNamed(5, …) below
  // reaches it.
  sc.SetStrings(TStrs(CanteenCommandTexts().items() + QStringList{"select %0:d as n"}));
  // From here on the query takes named texts from sc.
  qWorkx.SetStringsContysh(&sc);
  qWorkx.OpenNamedWithParams(1, {QStringLiteral("0A1B2C3D")});
  ASSERT_TRUE(qWorkx.Active()) << qWorkx.ErrMsg().toStdString();
  // The SQL starts with the item's own "#" header line, and the given parameter yields two rows.
  EXPECT_EQ(qWorkx.SQL().first(), QStringLiteral("#Get Objednavky"));
  EXPECT_EQ(qWorkx.RecordCount(), 2);
  qWorkx.OpenNamed(5, {7});
  EXPECT_EQ(qWorkx.FieldAsInteger(QStringLiteral("n")), 7);

  // The empty item opens an empty text, which the server rejects: box and record.
  qWorkx.OpenNamed(4, {});
  EXPECT_FALSE(qWorkx.Active());
  EXPECT_EQ(boxes.boxes.size(), 3u);
  EXPECT_TRUE(
      logText(QStringLiteral("qWorkx")).contains(QStringLiteral("#CommandText : \r\n\r\n#---")));

  // A format error leaves before anything runs.
  EXPECT_THROW(qWorkx.OpenNamed(5, {QStringLiteral("text for %d")}), EFormatError);
  EXPECT_EQ(boxes.boxes.size(), 3u);
}

TEST_F(QueryTest, UnwritableLogNeverHidesTheDatabaseError) {
  // A log folder that cannot be made (a file stands in its way), and one that is read-only.
  const QString file = logs.path() + QStringLiteral("/plain-file");
  // A file named plain-file stops plain-file/LOGS from being created.
  QFile(file).open(QIODevice::WriteOnly);
  const QString readOnly = logs.path() + QStringLiteral("/read-only");
  QDir().mkpath(readOnly);
  // Read and execute only, so the owner cannot create a log file here.
  QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
  // If a file can still be created, as happens under root, the read-only case proves nothing and
  // is skipped below.
  const bool canStillWrite = QFile(readOnly + QStringLiteral("/probe")).open(QIODevice::WriteOnly);
  // A full disk: the log file is /dev/full.
  const QString full = logs.path() + QStringLiteral("/full");
  QDir().mkpath(full);
  // qVoice.log is linked to /dev/full, so the log opens but every write fails.
  QFile::link(QStringLiteral("/dev/full"), full + QStringLiteral("/qVoice.log"));
  for (const QString &folder : {file + QStringLiteral("/LOGS"), readOnly, full}) {
    if (folder == readOnly && canStillWrite)
      continue; // root ignores the permission bits
    SCOPED_TRACE(folder.toStdString());
    SetLogFolder(folder);
    boxes.boxes.clear();
    // Named qVoice so that its log file is the link to /dev/full.
    TADOQueryX query(QStringLiteral("qVoice"));
    // Run twice: after a failed log write, the next failure must still show its box.
    for (int i = 0; i < 2; ++i) {
      EXPECT_NO_THROW(query.OpenSQL(QStringLiteral("select * from nosuchtable")));
      ASSERT_EQ(boxes.boxes.size(), size_t(i + 1)) << "the database error is still shown";
      EXPECT_EQ(boxes.boxes[size_t(i)].text, query.ErrMsg());
      EXPECT_TRUE(query.ErrMsg().contains(QStringLiteral("nosuchtable")));
    }
  }
  // Write permission is restored so the temporary directory can be removed.
  QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(QueryTest, SuccessfulCommandsReturnTheRowsAffected) {
  TStringsCont sc;
  sc.SetStrings(CanteenCommandTexts());
  // Item scVydatObj for order 2 changes one row. The check below expects VydanoKusu 2, VydanoZdroj
  // 10 and today's date, where "1" means the date comparison is true.
  EXPECT_EQ(RunCommand(sc.Strings()[scVydatObj], {2}), 1);
  EXPECT_EQ(scalar(QStringLiteral(
                "select concat(VydanoKusu, '/', VydanoZdroj, '/', VydejPosledniDatum = curdate()) "
                "from tobjednavky where objednavka_id = 2")),
            QStringLiteral("2/10/1"));
  EXPECT_EQ(RunCommand(sc.Strings()[scVydatBufet], {1}), 1);
  // No row with id 999 gives 0, not -1: an update that matches nothing still succeeds, with no box
  // and no log.
  EXPECT_EQ(RunCommand(sc.Strings()[scVydatBufet], {999}), 0);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(logText(QStringLiteral("G_CommSQL")).isEmpty());
}

TEST_F(QueryTest, ListFillersWalkEveryRow) {
  TADOQueryX query(QStringLiteral("qList"));
  query.OpenSQL(QStringLiteral("select snd_id, Ident from tsnd where snd_id in (7, 3) "
                               "order by snd_id"));
  QStringList list{QStringLiteral("old")};
  // The field name matches whatever its letter case. The list is replaced, so "old" is gone. Each
  // value is wrapped in the quote given, in row order.
  query.FieldValuesToList(QStringLiteral("SND_ID"), list, QStringLiteral("'"));
  EXPECT_EQ(list, QStringList({"'3'", "'7'"}));
  // Each #name# is replaced with that row's field value, with case ignored ("ident" for Ident).
  // The list is again replaced.
  query.TemplateToList(QStringLiteral("#ident#=#snd_id#"), list);
  EXPECT_EQ(list, QStringList({"rizek=3", "1=7"}));
}

TEST_F(QueryTest, DataLayerErrorsUseTheirTexts) {
  TADOQueryX query(QStringLiteral("q"));
  // Returns the EDatabaseError text, or "<no error>" so that a call which does not throw fails the
  // comparison in a readable way.
  const auto message = [](auto &&call) {
    try {
      call();
    } catch (const EDatabaseError &e) {
      return e.message();
    }
    return QStringLiteral("<no error>");
  };
  const QString closed = QStringLiteral("Cannot perform this operation on a closed dataset");
  // On a query never opened, the reads and Post all give the closed-dataset text.
  EXPECT_EQ(message([&] { query.RecordCount(); }), closed);
  EXPECT_EQ(message([&] { query.FieldAsString(QStringLiteral("Ident")); }), closed);
  EXPECT_EQ(message([&] { query.Post(); }), closed);

  query.OpenSQL(QStringLiteral("select * from tsnd where snd_id = 1"));
  EXPECT_EQ(message([&] { query.FieldAsInteger(QStringLiteral("nope")); }),
            QStringLiteral("Field 'nope' not found"));
  // The query is open but not editing, so Post is refused with its own text.
  EXPECT_EQ(message([&] { query.Post(); }), QStringLiteral("Dataset not in edit or insert mode"));
  // Row 1's Ident is "polevka", and the conversion error quotes the offending value.
  EXPECT_EQ(message([&] { query.FieldAsInteger(QStringLiteral("Ident")); }),
            QStringLiteral("'polevka' is not a valid integer value"));
  // fieldText reports a missing field, or a closed query, as an empty optional instead of
  // throwing.
  EXPECT_FALSE(query.fieldText(QStringLiteral("nope")).has_value());
  query.Close();
  EXPECT_FALSE(query.fieldText(QStringLiteral("Ident")).has_value());
}

TEST_F(QueryTest, NoConnectionAtAllIsADatabaseError) {
  // With no default connection and no connection string, the open fails with the data layer's own
  // text, shown as a box and not thrown.
  DefaultConnection = nullptr;
  TADOQueryX query(QStringLiteral("qNone"));
  query.OpenSQL(QStringLiteral("select 1"));
  EXPECT_FALSE(query.Active());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Missing Connection or ConnectionString"));

  // An unknown data source: the driver manager's text.
  TADOConnectionX nowhere(
      QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=no_such_source"));
  // The query's own connection replaces the missing default. Its data source is unknown, so the
  // box carries the driver manager's text.
  query.SetConnection(&nowhere);
  query.OpenSQL(QStringLiteral("select 1"));
  EXPECT_FALSE(query.Active());
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_TRUE(boxes.boxes[1].text.contains(QStringLiteral("Data source name not found")))
      << boxes.boxes[1].text.toStdString();
  // Dropping the explicit connection lets the next open use the query's own connection string.
  query.SetConnection(nullptr);

  // A query with a connection string of its own needs no default.
  query.SetConnectionString(TestConnectionString());
  query.OpenSQL(QStringLiteral("select 1 as one"));
  EXPECT_TRUE(query.Active());
}

} // namespace
