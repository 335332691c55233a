// A database that stops answering, closes idle connections or is not named at all: every
// call comes back within the connection's timeouts with a clear error, and a read-only
// query survives a connection the server has closed.
#include "data/ado_query_x.h"
#include "data/db_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

class DbFaultsTest : public DbTest {
protected:
  DbFaultsTest() : DbTest(false) {}
};

TEST_F(DbFaultsTest, ServerThatNeverAnswersFailsWithinTheTimeoutAndTheLoopRuns) {
  SilentListener listener;
  TADOConnectionX silent(listener.connectionString());
  TADOQueryObedo qPocty(QStringLiteral("qPocty"));
  qPocty.SetConnection(&silent);

  // The query runs from inside the event loop, as the counts timer runs it; the loop must
  // get on with its other timers afterwards.
  QEventLoop loop;
  int ticksAfter = 0;
  qint64 callMs = -1;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (callMs < 0) {
      QElapsedTimer call;
      call.start();
      qPocty.OpenSQL(QStringLiteral("select 1"));
      callMs = call.elapsed();
    } else if (++ticksAfter == 3) {
      loop.quit();
    }
  });
  ticker.start(10);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit); // a hang would end here
  loop.exec();

  // Without a deadline on the greeting the driver waits for TCP to give up (minutes).
  EXPECT_GE(callMs, 0);
  EXPECT_LT(callMs, 15000) << "the default connect timeout is a few seconds";
  EXPECT_EQ(ticksAfter, 3) << "the event loop kept running";
  EXPECT_FALSE(qPocty.Active());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("handshake")))
      << boxes.boxes[0].text.toStdString();
  EXPECT_FALSE(silent.isOpen());
}

TEST_F(DbFaultsTest, FrozenServerFailsAQueryAfterTheReadTimeoutAndServesAgainWhenThawed) {
  connection->setTimeouts({2, 2, 2});
  TADOQueryX query(QStringLiteral("qWorkx"));
  query.OpenSQL(QStringLiteral("select count(*) as n from tsnd"));
  ASSERT_TRUE(query.Active()) << query.ErrMsg().toStdString();

  FrozenServer frozen;
  QElapsedTimer call;
  call.start();
  query.OpenSQL(QStringLiteral("select count(*) as n from tsnd"));
  const qint64 callMs = call.elapsed();
  frozen.thaw();

  EXPECT_FALSE(query.Active());
  EXPECT_LT(callMs, 15000);
  EXPECT_GE(callMs, 1500) << "it waited for the server, for the read timeout";
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("Lost connection")))
      << boxes.boxes[0].text.toStdString();

  // Answering again: the next query connects afresh, without anything else being done.
  query.OpenSQL(QStringLiteral("select count(*) as n from tsnd"));
  EXPECT_TRUE(query.Active()) << query.ErrMsg().toStdString();
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(DbFaultsTest, ReadOnlyQueryRunsAgainOnAFreshConnectionWhenTheServerClosedTheOldOne) {
  TADOConnectionX other(TestConnectionString());
  const struct {
    const char *how;
    std::function<void()> closeIdleConnection;
  } cases[] = {
      {"wait_timeout",
       [&] {
         connection->execute(QStringLiteral("SET SESSION wait_timeout = 1"));
         std::this_thread::sleep_for(std::chrono::milliseconds(2500));
       }},
      {"KILL from a second client",
       [&] {
         const QString id = scalar(QStringLiteral("select connection_id()"));
         other.execute(QStringLiteral("KILL CONNECTION ") + id);
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.how);
    boxes.boxes.clear();
    TADOQueryX qWorkx(QStringLiteral("qWorkx"));
    c.closeIdleConnection();
    qWorkx.OpenSQL(QStringLiteral("#Get Objednavky\r\nselect count(*) as n from tsnd"));
    EXPECT_TRUE(qWorkx.Active()) << qWorkx.ErrMsg().toStdString();
    EXPECT_TRUE(boxes.boxes.empty());

    // A command is never sent twice: it fails, reported, and the next one works.
    c.closeIdleConnection();
    EXPECT_EQ(RunCommand(QStringLiteral("update tsnd set Poz = Poz where snd_id = 1")), -1);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(RunCommand(QStringLiteral("update tsnd set Poz = Poz where snd_id = 1")), 0);
  }
}

// Session state never moves to a fresh session: a lock taken there would belong to nobody
// the caller knows of. Only a statement marked for it runs again after a lost connection.
TEST_F(DbFaultsTest, OnlyStatementsMarkedForItRunAgainOnAFreshSession) {
  TADOConnectionX other(TestConnectionString());
  const QString lock = QStringLiteral("hlasatel:rerun-test");
  const struct {
    const char *sql;
    SqlParams params;
    Rerun rerun;
  } cases[] = {
      {"SELECT GET_LOCK(?, 0)", {lock}, Rerun::Never},
      {"SELECT RELEASE_LOCK(?)", {lock}, Rerun::Never},
      {"SELECT LAST_INSERT_ID()", {}, Rerun::Never},
      {"SELECT count(*) FROM tsnd", {}, Rerun::OnFreshSession},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sql);
    const QString id = scalar(QStringLiteral("select connection_id()"));
    other.execute(QStringLiteral("KILL CONNECTION ") + id);
    const quint64 session = connection->sessionSerial();
    if (c.rerun == Rerun::OnFreshSession) {
      EXPECT_NO_THROW(connection->query(QString::fromUtf8(c.sql), c.params, c.rerun));
      EXPECT_EQ(connection->sessionSerial(), session + 1);
      continue;
    }
    try {
      connection->query(QString::fromUtf8(c.sql), c.params, c.rerun);
      ADD_FAILURE() << "ran again on a fresh session";
    } catch (const EOdbcError &error) {
      EXPECT_TRUE(error.connectionLost()) << error.message().toStdString();
    }
    EXPECT_FALSE(connection->isOpen());
    EXPECT_EQ(other.query(QStringLiteral("SELECT IS_USED_LOCK(?)"), {lock}).rows[0][0], QVariant())
        << "no session holds the lock";
  }

  // The lock query of the announcement, through the query component: reported, not rerun.
  TADOQueryX qWorkx(QStringLiteral("qWorkx"));
  other.execute(QStringLiteral("KILL CONNECTION ") +
                scalar(QStringLiteral("select connection_id()")));
  qWorkx.OpenSQL(QStringLiteral("select get_lock(?, 0) as zamek"), {lock}, Rerun::Never);
  EXPECT_FALSE(qWorkx.Active());
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(other.query(QStringLiteral("SELECT IS_USED_LOCK(?)"), {lock}).rows[0][0], QVariant());
}

TEST_F(DbFaultsTest, EmptyDataSourceConnectsNowhere) {
  for (const QString &source : {QString(), QStringLiteral("  ")}) {
    boxes.boxes.clear();
    TADOConnectionX unnamed(
        QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=") + source);
    TADOQueryX query(QStringLiteral("qVoice"));
    query.SetConnection(&unnamed);
    query.OpenSQL(QStringLiteral("select * from tsnd"));
    EXPECT_FALSE(query.Active());
    EXPECT_FALSE(unnamed.isOpen());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("No ODBC data source is set"));
  }
}

} // namespace
