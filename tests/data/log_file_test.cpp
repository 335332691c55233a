// Query and program logs stay bounded: long records are cut, big files rotate, runs of the
// same failure cost one record, a log that cannot be written never throws, and no control
// character from outside reaches a log file raw.
#include "data/log_file.h"

#include "data/ado_query_x.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads the whole file as UTF-8. A missing or unopenable file gives an empty string, so "nothing
// was written" can be checked by comparing against empty.
QString ReadAll(const QString &fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll());
}

// Each test gets a fresh temporary directory. The log path sits in a LOGS subfolder that does not
// exist yet, so the first append must create it.
class LogFileTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  // Members are initialised in declaration order, so dir is built before filePath is called on it.
  // Moving this member above dir would break that.
  QString log = dir.filePath(QStringLiteral("LOGS/qPocty.log"));
};

TEST_F(LogFileTest, RecordsAreCutAndTheFolderIsCreated) {
  ASSERT_TRUE(AppendLogRecord(log, QStringLiteral("short")));
  // 5 * 1024 * 1024 = 5,242,880 characters, far over kMaxLogRecordChars, so this record must be
  // cut.
  ASSERT_TRUE(AppendLogRecord(log, QString(5 * 1024 * 1024, QLatin1Char('x'))));
  const QString text = ReadAll(log);
  EXPECT_TRUE(text.startsWith(QStringLiteral("short\r\n")));
  // The 200 characters of slack cover "short", the line breaks and the cut note. The file stays
  // near one record's limit instead of growing to 5 MiB.
  EXPECT_LT(text.size(), kMaxLogRecordChars + 200);
  // The note counts exactly the dropped characters: 5,242,880 minus kMaxLogRecordChars.
  EXPECT_TRUE(text.contains(QStringLiteral("#... %1 more characters not logged")
                                .arg(5 * 1024 * 1024 - kMaxLogRecordChars)));
}

TEST_F(LogFileTest, ControlCharactersAreEscapedAndOnlyTheRecordsLineBreaksStay) {
  // Each case gives the raw text, what AppendLogRecord writes and what LogProgramLine writes after
  // its prefix. They differ only on "a\r\nb": a record keeps a real CR LF, but a program line
  // escapes it so it stays one line. A lone CR or LF is escaped in both, and a literal backslash-x
  // in the input stays as typed.
  const struct {
    const char *text, *inRecord, *inProgramLine;
  } cases[] = {
      {"code 12\r34", "code 12\\r34", "code 12\\r34"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"a\r\nb", "a\r\nb", "a\\r\\nb"},
      {"a\nb\tc\x7f", "a\\nb\\tc\\x7f", "a\\nb\\tc\\x7f"},
      {"\xc2\x9b"
       "31m",
       "\\x9b"
       "31m",
       "\\x9b"
       "31m"}, // the one-character CSI
      {"čip \\x1b", "čip \\x1b", "čip \\x1b"},
  };
  // Sends LogProgramLine output to hlasatel.log in the temporary folder. The setting is cleared at
  // the end so it does not carry into later tests in the same process.
  SetLogFolder(dir.path());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // Removed before each case so that ReadAll sees only this case's output.
    QFile::remove(log);
    ASSERT_TRUE(AppendLogRecord(log, QString::fromUtf8(c.text)));
    // The logger appends exactly one CR LF to the escaped text.
    EXPECT_EQ(ReadAll(log), QString::fromUtf8(c.inRecord) + QStringLiteral("\r\n"));

    const QString program = dir.filePath(QStringLiteral("hlasatel.log"));
    QFile::remove(program);
    LogProgramLine(QString::fromUtf8(c.text));
    const QString line = ReadAll(program);
    // Only the tail after the prefix's closing space is compared, because the prefix itself is not
    // fixed here.
    EXPECT_TRUE(line.endsWith(QLatin1Char(' ') + QString::fromUtf8(c.inProgramLine) +
                              QStringLiteral("\r\n")))
        << line.toStdString();
    // Exactly one '\n' proves the escaped text added no line break of its own.
    EXPECT_EQ(line.count(QLatin1Char('\n')), 1);
  }
  SetLogFolder(QString());
}

TEST_F(LogFileTest, FullFileRotatesToDotOne) {
  const QString record(kMaxLogRecordChars, QLatin1Char('r'));
  // Each record costs its characters plus 2 bytes for CR LF, since ASCII is one byte per character
  // in UTF-8.
  const qint64 perRecord = record.size() + 2;
  // Three files' worth of records forces at least one rotation.
  const int records = int(3 * kMaxLogFileBytes / perRecord);
  for (int i = 0; i < records; ++i)
    ASSERT_TRUE(AppendLogRecord(log, record));
  EXPECT_LE(QFile(log).size(), kMaxLogFileBytes);
  EXPECT_LE(QFile(log + QStringLiteral(".1")).size(), kMaxLogFileBytes);
  // ".1" was filled until one more record would not fit, so it holds more than the limit minus one
  // record.
  EXPECT_GT(QFile(log + QStringLiteral(".1")).size(), kMaxLogFileBytes - perRecord);
  // Only the live file and ".1" exist, so rotation replaces ".1" instead of adding further
  // numbered files.
  EXPECT_EQ(QDir(dir.filePath(QStringLiteral("LOGS"))).entryList(QDir::Files).size(), 2);
}

TEST_F(LogFileTest, RunOfTheSameFailureIsOneRecordAndItsCount) {
  // The first failure with key "down" is written at once. The five repeats that follow are only
  // counted.
  LogFailure(log, QStringLiteral("down"), QStringLiteral("record: down"));
  for (int i = 0; i < 5; ++i)
    LogFailure(log, QStringLiteral("down"), QStringLiteral("record: down"));
  EXPECT_EQ(ReadAll(log), QStringLiteral("record: down\r\n")) << "repeats wait for the run's end";

  // Another failure ends the run; a success (EndFailureRun) ends the next one.
  LogFailure(log, QStringLiteral("refused"), QStringLiteral("record: refused"));
  LogFailure(log, QStringLiteral("refused"), QStringLiteral("record: refused"));
  // The second "refused" made a count of 1, so this writes "#REPEATED : 1 more times". The call
  // after it finds no open run and writes nothing.
  EndFailureRun(log);
  EndFailureRun(log);
  // A new run starts after the success. It is written in full, and its EndFailureRun adds no
  // summary because nothing repeated.
  LogFailure(log, QStringLiteral("refused"), QStringLiteral("record: refused"));
  EndFailureRun(log);
  // Splitting on CR LF gives the five lines plus the empty piece after the last break, hence 6.
  const QStringList lines = ReadAll(log).split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 6) << ReadAll(log).toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("record: down"));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("#REPEATED : 5 more times, the last at ")));
  EXPECT_EQ(lines[2], QStringLiteral("record: refused"));
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("#REPEATED : 1 more times")));
  EXPECT_EQ(lines[4], QStringLiteral("record: refused")) << "a new run after a success";
  EXPECT_EQ(lines[5], QString());
}

// Texts as the MariaDB driver gives them: the errno in the text varies from one attempt to
// the next while the failure stays the same.
TEST(FailureKey, KeysOnTheFailureNotOnTheNumbersInItsText) {
  const QString select = QStringLiteral("select * from tsnd");
  // Each case pairs two driver failures (SQL state, native code, text) with whether they must
  // share a key. Connection-loss codes 2013, 2002 and 2006 collapse to one key across states
  // HY000, 08S01 and 08003. An errno in the text is ignored. A table or syntax error keeps its own
  // key, and texts without state or code compare with their numbers set aside.
  const struct {
    const char *stateA;
    int nativeA;
    const char *textA;
    const char *stateB;
    int nativeB;
    const char *textB;
    bool same;
  } cases[] = {
      {"HY000", 2013,
       "[ma-3.1.15]Lost connection to server at 'handshake: reading initial communication "
       "packet', system error: 11",
       "HY000", 2002, "[ma-3.1.15]Can't connect to server on '127.0.0.1' (115)", true},
      {"HY000", 2002, "[ma-3.1.15]Can't connect to server on '127.0.0.1' (111)", "HY000", 2002,
       "[ma-3.1.15]Can't connect to server on '127.0.0.1' (115)", true},
      {"08S01", 2013, "[ma-3.1.15]Lost connection to server during query", "08003", 2006,
       "[ma-3.1.15]Server has gone away", true},
      {"42S02", 1146, "[ma-3.1.15]Table 'canteen.tsnd' doesn't exist", "42S02", 1146,
       "[ma-3.1.15]Table 'canteen.tsnd' doesn't exist", true},
      {"42S02", 1146, "[ma-3.1.15]Table 'canteen.tsnd' doesn't exist", "HY000", 2013,
       "[ma-3.1.15]Lost connection to server during query", false},
      {"42000", 1064, "[ma-3.1.15]You have an error in your SQL syntax", "42S22", 1054,
       "[ma-3.1.15]Unknown column 'x' in 'field list'", false},
      {"", 0, "Timed out after 5 s (system error: 11)", "", 0,
       "Timed out after 5 s (system error: 115)", true},
      {"", 0, "Missing Connection or ConnectionString", "", 0, "No ODBC data source is set", false},
      {"IM002", 0, "[unixODBC][Driver Manager]Data source name not found", "IM002", 0,
       "[unixODBC][Driver Manager]Data source name not found", true},
  };
  for (const auto &c : cases) {
    const QString a = FailureKey(c.stateA, c.nativeA, c.textA, select);
    const QString b = FailureKey(c.stateB, c.nativeB, c.textB, select);
    EXPECT_EQ(a == b, c.same) << c.textA << " / " << c.textB;
    // The statement is part of the key, so the same failure on "select 1" is another key.
    EXPECT_NE(a, FailureKey(c.stateA, c.nativeA, c.textA, QStringLiteral("select 1")))
        << "another statement is another failure: " << c.textA;
  }
}

// Lost-connection and cannot-connect attempts alternate but share one key. Only the first text and
// a summary of 3 repeats are written.
TEST_F(LogFileTest, FlappingLinkIsOneRun) {
  const QString select = QStringLiteral("select * from tsnd");
  const struct {
    int native;
    const char *text;
  } attempts[] = {{2013, "Lost connection to server, system error: 11"},
                  {2002, "Can't connect to server on '127.0.0.1' (115)"},
                  {2013, "Lost connection to server, system error: 104"},
                  {2002, "Can't connect to server on '127.0.0.1' (111)"}};
  for (const auto &attempt : attempts)
    LogFailure(log, FailureKey(QStringLiteral("HY000"), attempt.native, attempt.text, select),
               attempt.text);
  // Closes every open run without naming a log file, which writes the pending repeat summary.
  EndAllFailureRuns();
  // SkipEmptyParts drops the empty piece after the final CR LF, so exactly two lines are expected.
  const QStringList lines = ReadAll(log).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << ReadAll(log).toStdString();
  EXPECT_EQ(lines[0], QString::fromLatin1(attempts[0].text));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("#REPEATED : 3 more times")));
}

TEST_F(LogFileTest, UnwritableLogReturnsFalseAndNeverThrows) {
  // A plain file named "file" means "file/LOGS" can never be made into a folder.
  const QString blocked = dir.filePath(QStringLiteral("file"));
  QFile(blocked).open(QIODevice::WriteOnly);
  // /dev/full opens but every write fails for lack of space.
  const QString cases[] = {blocked + QStringLiteral("/LOGS/x.log"), QStringLiteral("/dev/full")};
  for (const QString &fileName : cases) {
    // AppendLogRecord reports the failure as false. LogFailure and EndFailureRun return nothing
    // and must simply not throw.
    EXPECT_FALSE(AppendLogRecord(fileName, QStringLiteral("lost"))) << fileName.toStdString();
    EXPECT_NO_THROW(LogFailure(fileName, QStringLiteral("k"), QStringLiteral("lost")));
    EXPECT_NO_THROW(EndFailureRun(fileName));
  }
}

} // namespace
