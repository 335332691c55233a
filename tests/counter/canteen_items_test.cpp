// The canteen item source over a scripted session: the statements it runs, with which
// values, and what it makes of their answers.
#include "counter/canteen_items.h"
#include "counter/canteen_sql.h"
#include "data/message_box.h"
#include "data/sql_session.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

QString ValueText(const QVariant &value) { return value.toString(); }

// Answers every statement with the rows given for its first line; records what ran.
class ScriptedSession : public SqlSession, public RecordSource {
public:
  QMap<QString, QList<QMap<QString, QString>>> rowsByFirstLine;
  int executeResult = 1;
  QStringList ran;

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
  QString Text(const QString &field) const override { return fieldText(field).value_or(""); }
  int Integer(const QString &field) const override { return Text(field).toInt(); }
  void Next() override { ++row_; }
  int Execute(const QString &statement, const SqlParams &values) override {
    record(QStringLiteral("execute"), statement, values);
    return executeResult;
  }
  bool ExecuteQuietly(const QString &statement, const SqlParams &values) override {
    record(QStringLiteral("quietly"), statement, values);
    return true;
  }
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

class SilentBoxes : public MessageBoxes {
public:
  SilentBoxes() { SetMessageBoxes(this); }
  ~SilentBoxes() override { SetMessageBoxes(nullptr); }
  void show(const QString &text, int) override { shown << text; }
  QStringList shown;
};

class CanteenItemsTest : public ::testing::Test {
protected:
  CanteenItemsTest() { texts.SetStrings(CanteenCommandTexts()); }
  TStringsCont texts;
  ScriptedSession session;
  SilentBoxes boxes;
  CanteenItems items{session, texts};
};

TEST_F(CanteenItemsTest, PassesReadTheirRowsAndMarkThroughTheSameSession) {
  session.rowsByFirstLine["#Get Objednavky"] = {{{"objednavka_id", "7"}, {"ident", "polevka"}}};
  session.rowsByFirstLine["#Get Bufet obj"] = {{{"id", "31"}}, {{"id", "32"}}};
  ASSERT_TRUE(items.OpenPass(Pass::Meals, QStringLiteral("O'Brien")));
  EXPECT_EQ(items.TextField("Ident"), "polevka");
  EXPECT_TRUE(items.MarkHandedOut());
  ASSERT_TRUE(items.OpenPass(Pass::Buffet, QStringLiteral("0A1B")));
  EXPECT_EQ(items.RowCount(), 2);
  items.Next();
  EXPECT_TRUE(items.MarkHandedOut());
  // The code travels as it is, a bound value; each pass marks by its own key.
  EXPECT_EQ(session.ran, QStringList({"open #Get Objednavky [O'Brien]", "execute #Vydat Obj [7]",
                                      "open #Get Bufet obj [0A1B]", "execute #Vydat Bufet [32]"}));
}

TEST_F(CanteenItemsTest, MarkThatFailsIsReported) {
  session.rowsByFirstLine["#Get Objednavky"] = {{{"objednavka_id", "7"}}};
  session.executeResult = -1;
  ASSERT_TRUE(items.OpenPass(Pass::Meals, QStringLiteral("C")));
  EXPECT_FALSE(items.MarkHandedOut());
  session.executeResult = 0; // a row handed out meanwhile elsewhere: no error
  EXPECT_TRUE(items.MarkHandedOut());
}

TEST_F(CanteenItemsTest, LockIsTakenByHashedNameAndReleasedOnce) {
  const QString name = CanteenItems::LockName(QStringLiteral("0A1B"));
  EXPECT_TRUE(name.startsWith("hlasatel:"));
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
    items.UnlockCode();
    // The lock is session state: never taken again on a fresh session.
    QStringList expected{"open once select get_lock(?, ?) as zamek [" + name + ",5]"};
    if (c.taken)
      expected << "quietly do release_lock(?) [" + name + "]";
    EXPECT_EQ(session.ran, expected);
  }
  ASSERT_EQ(boxes.shown.size(), 1);
  EXPECT_EQ(boxes.shown[0], "Čip 0A1B se právě vydává na jiném terminálu, nevydáno.");
}

} // namespace
