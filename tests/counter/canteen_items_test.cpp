// The canteen item source over a scripted session: the statements it runs, with which
// values, and what it makes of their answers.
#include "counter/canteen_items.h"
#include "counter/canteen_sql.h"
#include "data/log_file.h"
#include "data/message_box.h"
#include "data/sql_session.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Turns each bound value into text for the call record; a null or empty value becomes empty text,
// which is why a record can read "read poh [10,,31]".
QString ValueText(const QVariant &value) { return value.toString(); }

// Builds a successful command result that reports only how many rows the statement changed; every
// other field keeps its default.
CommandResult Changed(int rows) {
  CommandResult result;
  result.rowsChanged = rows;
  return result;
}

// Builds a failed command result from an SQL state and a native error code; connectionLost marks a
// failure where the reply never came back.
CommandResult Failure(const char *sqlState, int nativeError, bool connectionLost = false) {
  CommandResult result;
  result.sqlState = QString::fromLatin1(sqlState);
  result.nativeError = nativeError;
  result.connectionLost = connectionLost;
  return result;
}

// Answers every statement with the rows given for its first line; records what ran.
class ScriptedSession : public SqlSession, public RecordSource {
public:
  // Keyed by the text before a statement's first CRLF, so a single-line statement is keyed by its
  // whole text. Each row maps lower-case field names to their text. An Open on an unlisted first
  // line fails.
  QMap<QString, QList<QMap<QString, QString>>> rowsByFirstLine;
  // Every Execute returns this until a test replaces it; by default one row is changed.
  CommandResult executeResult = Changed(1);
  // The answers of the side reads, in order; a read past them fails.
  QList<std::optional<QVariantList>> firstRows;
  // SessionSerial returns this value; raising it makes the item source see a different session, as
  // after a reconnect.
  quint64 sessionSerial = 1;
  // One entry per call: the kind of call, the statement's first line or the table read, then the
  // bound values in brackets, comma-joined.
  QStringList ran;

  // Rerun::Never is recorded as "open once". A matched statement loads its rows and puts the
  // cursor back on the first one.
  bool Open(const QString &statement, const SqlParams &values, Rerun rerun) override {
    record(rerun == Rerun::Never ? QStringLiteral("open once") : QStringLiteral("open"), statement,
           values);
    const QString first = statement.section(QStringLiteral("\r\n"), 0, 0);
    if (!rowsByFirstLine.contains(first))
      return false;
    rows_ = rowsByFirstLine[first];
    row_ = 0;
    return true;
  }
  int RowCount() const override { return int(rows_.size()); }
  const RecordSource &Row() const override { return *this; }
  // A missing field reads as empty text, so Integer gives 0 for it, as toInt does for any
  // non-number.
  QString Text(const QString &field) const override { return fieldText(field).value_or(""); }
  int Integer(const QString &field) const override { return Text(field).toInt(); }
  void Next() override { ++row_; }
  // Consumes one scripted answer per call. Once firstRows is exhausted, every further read returns
  // nullopt, which the item source sees as a failed read.
  std::optional<QVariantList> FirstRow(const QString &statement, const SqlParams &values,
                                       Rerun rerun) override {
    // A side read is named by its table, or by the server's clock.
    const auto table = QRegularExpression(" from (\\w+)").match(statement);
    // A statement with " from <word>" is recorded by that word; any other statement is recorded as
    // "now".
    record(rerun == Rerun::Never ? QStringLiteral("read once") : QStringLiteral("read"),
           table.hasMatch() ? table.captured(1) : QStringLiteral("now"), values);
    return firstRows.isEmpty() ? std::nullopt : firstRows.takeFirst();
  }
  CommandResult Execute(const QString &statement, const SqlParams &values,
                        FailureBox box) override {
    // Marking is recorded as "mark", so the mark tests expect the item source to pass a box mode
    // other than FailureBox::Always.
    record(box == FailureBox::Always ? QStringLiteral("execute") : QStringLiteral("mark"),
           statement, values);
    return executeResult;
  }
  quint64 SessionSerial() const override { return sessionSerial; }
  // Always succeeds, so a release never fails here.
  bool ExecuteQuietly(const QString &statement, const SqlParams &values) override {
    record(QStringLiteral("quietly"), statement, values);
    return true;
  }
  // Field names are lower-cased before the lookup, so TextField("Ident") finds "ident". A cursor
  // past the last row yields nullopt.
  std::optional<QString> fieldText(const QString &name) const override {
    if (row_ >= rows_.size() || !rows_[row_].contains(name.toLower()))
      return std::nullopt;
    return rows_[row_][name.toLower()];
  }

private:
  void record(const QString &how, const QString &statement, const SqlParams &values) {
    QStringList texts;
    for (const QVariant &value : values)
      texts << ValueText(value);
    ran << how + ' ' + statement.section(QStringLiteral("\r\n"), 0, 0) + " [" + texts.join(',') +
               ']';
  }
  QList<QMap<QString, QString>> rows_;
  int row_ = 0;
};

// Registers itself as the process-wide message boxes while it lives and unregisters on
// destruction. It only collects the texts it is asked to show.
class SilentBoxes : public MessageBoxes {
public:
  SilentBoxes() { SetMessageBoxes(this); }
  ~SilentBoxes() override { SetMessageBoxes(nullptr); }
  void show(const QString &text, int) override { shown << text; }
  QStringList shown;
};

class CanteenItemsTest : public ::testing::Test {
protected:
  // The command texts are loaded before any test body runs.
  CanteenItemsTest() { texts.SetStrings(CanteenCommandTexts()); }
  TStringsCont texts;
  ScriptedSession session;
  SilentBoxes boxes;
  // Members are built in declaration order, so session, texts and boxes already exist when items
  // is built over them, and boxes is destroyed only after items.
  CanteenItems items{session, texts};
};

// A name containing an apostrophe opens the meal pass unchanged. On the buffet pass, Next moves to
// the second row, so the mark carries id 32, not 31.
TEST_F(CanteenItemsTest, PassesReadTheirRowsAndMarkThroughTheSameSession) {
  session.rowsByFirstLine["#Get Objednavky"] = {{{"objednavka_id", "7"}, {"ident", "polevka"}}};
  session.rowsByFirstLine["#Get Bufet obj"] = {{{"id", "31"}}, {{"id", "32"}}};
  // Each mark first reads the server's clock, so two marks need two answers.
  session.firstRows = {QVariantList{"t"}, QVariantList{"t"}};
  ASSERT_TRUE(items.OpenPass(Pass::Meals, QStringLiteral("O'Brien")));
  EXPECT_EQ(items.TextField("Ident"), "polevka");
  EXPECT_EQ(items.MarkHandedOut(), MarkOutcome::Marked);
  ASSERT_TRUE(items.OpenPass(Pass::Buffet, QStringLiteral("0A1B")));
  EXPECT_EQ(items.RowCount(), 2);
  items.Next();
  EXPECT_EQ(items.MarkHandedOut(), MarkOutcome::Marked);
  // The code travels as it is, a bound value; each pass marks by its own key.
  EXPECT_EQ(session.ran,
            QStringList({"open #Get Objednavky [O'Brien]", "read now []", "mark #Vydat Obj [7]",
                         "open #Get Bufet obj [0A1B]", "read now []", "mark #Vydat Bufet [32]"}));
}

TEST_F(CanteenItemsTest, MarkOutcomesByTable) {
  // Each result stands for one kind of mark failure named in the cases below; lost also sets
  // connectionLost.
  const CommandResult changedOne = Changed(1), changedNone = Changed(0),
                      conflict = Failure("HY000", 1213), serialization = Failure("40001", 0),
                      syntax = Failure("42000", 1064), lost = Failure("08S01", 2013, true);
  const QVariantList serverTime{"2026-12-13 11:30:00"};
  // A re-read row is two flags: handed out, then handed out since the given time. An empty list
  // means the row no longer exists.
  const QVariantList open{0, 0}, handedOut{1, 0}, handedOutSince{1, 1}, gone{};
  const QString since = "2026-12-13 11:30:00";
  const struct {
    const char *name;
    CommandResult mark;
    QList<std::optional<QVariantList>> reads; // the server's time, then the row read again
    MarkOutcome outcome;
    const char *box;
    QStringList reread; // "" when the row is not read again; else the time it is read since
  } cases[] = {
      {"one row changed", changedOne, {serverTime}, MarkOutcome::Marked, "", {}},
      {"no row changed, the row handed out",
       changedNone,
       {serverTime, handedOut},
       MarkOutcome::HandedOutElsewhere,
       "",
       {""}},
      {"a certification conflict",
       conflict,
       {serverTime, handedOut},
       MarkOutcome::HandedOutElsewhere,
       "",
       {""}},
      {"a serialization failure by its state",
       serialization,
       {serverTime, handedOut},
       MarkOutcome::HandedOutElsewhere,
       "",
       {""}},
      {"no row changed, the row gone",
       changedNone,
       {serverTime, gone},
       MarkOutcome::Gone,
       "Položka 7 už v databázi není, nevydáno.",
       {""}},
      {"no row changed, the row still open",
       changedNone,
       {serverTime, open},
       MarkOutcome::Failed,
       "Výdej položky 7 se nezapsal, nevydáno.",
       {""}},
      {"a conflict and the row not readable",
       conflict,
       {serverTime, std::nullopt},
       MarkOutcome::Failed,
       "Výdej položky 7 se nezapsal, nevydáno.",
       {""}},
      {"an error of the statement: shown by the session, nothing read",
       syntax,
       {serverTime},
       MarkOutcome::Failed,
       "",
       {}},
      {"the reply lost, the row handed out since the mark was sent: ours",
       lost,
       {serverTime, handedOutSince},
       MarkOutcome::Marked,
       "",
       {since}},
      {"the reply lost, the row handed out by another",
       lost,
       {serverTime, handedOut},
       MarkOutcome::HandedOutElsewhere,
       "",
       {since}},
      {"the reply lost, the row still open",
       lost,
       {serverTime, open},
       MarkOutcome::Failed,
       "Výdej položky 7 se nezapsal, nevydáno.",
       {since}},
      {"the reply lost, the server still away",
       lost,
       {serverTime, std::nullopt},
       MarkOutcome::Failed,
       "Výdej položky 7 se nezapsal, nevydáno.",
       {since}},
      {"the reply lost, the row gone",
       lost,
       {serverTime, gone},
       MarkOutcome::Gone,
       "Položka 7 už v databázi není, nevydáno.",
       {since}},
  };
  // All cases mark the same meal row, id 7, opened once.
  session.rowsByFirstLine["#Get Objednavky"] = {{{"objednavka_id", "7"}}};
  ASSERT_TRUE(items.OpenPass(Pass::Meals, QStringLiteral("C")));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the records and boxes per case keeps each case's expectations to its own calls.
    session.ran.clear();
    boxes.shown.clear();
    session.executeResult = c.mark;
    session.firstRows = c.reads;
    EXPECT_EQ(items.MarkHandedOut(), c.outcome);
    EXPECT_EQ(boxes.shown.join('|'), QString::fromUtf8(c.box));
    // The server's time is read just before the mark; a resolvable failure is shown by no box.
    QStringList expected{"read now []", "mark #Vydat Obj [7]"};
    for (const QString &time : c.reread)
      expected << "read tobjednavky [10," + time + ",7]";
    EXPECT_EQ(session.ran, expected);
  }
}

// A failed clock read ends the mark before anything is sent. Then a buffet row with no row changed
// is re-read from poh and reported as handed out elsewhere.
TEST_F(CanteenItemsTest, MarkSentOnlyAfterTheServerTimeWasRead) {
  session.rowsByFirstLine["#Get Bufet obj"] = {{{"id", "31"}}};
  ASSERT_TRUE(items.OpenPass(Pass::Buffet, QStringLiteral("C")));
  session.ran.clear();
  session.firstRows = {std::nullopt};
  EXPECT_EQ(items.MarkHandedOut(), MarkOutcome::Failed);
  EXPECT_EQ(session.ran, QStringList({"read now []"}));
  // A buffet item is read again from its own table.
  session.ran.clear();
  session.firstRows = {QVariantList{"2026-12-13 11:30:00"}, QVariantList{1, 0}};
  session.executeResult = Changed(0);
  EXPECT_EQ(items.MarkHandedOut(), MarkOutcome::HandedOutElsewhere);
  EXPECT_EQ(session.ran,
            QStringList({"read now []", "mark #Vydat Bufet [31]", "read poh [10,,31]"}));
}

TEST_F(CanteenItemsTest, LockLostWithItsSessionIsLoggedAndNotReleased) {
  QTemporaryDir logs;
  // Points the log at a temporary folder so the single logged line can be counted.
  SetLogFolder(logs.path());
  session.rowsByFirstLine["select get_lock(?, ?) as zamek"] = {{{"zamek", "1"}}};
  // Without a reconnect, unlocking records the lock's open plus a quiet release. After the serial
  // changes, only the open remains, and the lost lock is logged instead.
  for (const bool reconnected : {false, true}) {
    SCOPED_TRACE(reconnected);
    session.ran.clear();
    ASSERT_TRUE(items.LockCode(QStringLiteral("0A1B")));
    if (reconnected)
      ++session.sessionSerial;
    items.UnlockCode();
    // A fresh session holds no lock to release.
    EXPECT_EQ(session.ran.size(), reconnected ? 1 : 2);
  }
  // The log folder is cleared before the file is read back.
  SetLogFolder(QString());
  QFile log(logs.filePath("hlasatel.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  // Exactly one line means only the reconnect pass logged anything.
  EXPECT_EQ(text.count('\n'), 1) << text.toStdString();
  EXPECT_TRUE(text.contains("Zámek čipu 0A1B ztracen")) << text.toStdString();
}

TEST_F(CanteenItemsTest, LockIsTakenByHashedNameAndReleasedOnce) {
  const QString name = CanteenItems::LockName(QStringLiteral("0A1B"));
  EXPECT_TRUE(name.startsWith("hlasatel:"));
  // The name is the 9-character "hlasatel:" prefix plus 40 characters derived from the code.
  EXPECT_EQ(name.size(), 9 + 40);
  const struct {
    const char *zamek;
    bool taken;
    int boxes;
  } cases[] = {{"1", true, 0}, {"0", false, 1}, {"", false, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.zamek);
    session.ran.clear();
    boxes.shown.clear();
    session.rowsByFirstLine["select get_lock(?, ?) as zamek"] = {{{"zamek", c.zamek}}};
    EXPECT_EQ(items.LockCode(QStringLiteral("0A1B")), c.taken);
    EXPECT_EQ(boxes.shown.size(), c.boxes);
    items.UnlockCode();
    // The second unlock records nothing: a taken lock is released once, and a refused lock is
    // never released.
    items.UnlockCode();
    // The lock is session state: never taken again on a fresh session.
    QStringList expected{"open once select get_lock(?, ?) as zamek [" + name + ",5]"};
    if (c.taken)
      expected << "quietly do release_lock(?) [" + name + "]";
    EXPECT_EQ(session.ran, expected);
  }
  // Boxes are cleared per case, so this single box is the one from the last case.
  ASSERT_EQ(boxes.shown.size(), 1);
  EXPECT_EQ(boxes.shown[0], "Čip 0A1B se právě vydává na jiném terminálu, nevydáno.");
}

} // namespace
