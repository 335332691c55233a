#include "board/board_server.h"
#include "board/today_counts.h"
#include "board/today_poller.h"
#include "data/counts_query.h"
#include "data/db_test_support.h"
#include "data/format.h"
#include "status/http_get.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

namespace {

class TodayCountsTest : public DbTest {};

// The fixture's today: soup 1 piece for Jan, 1 handed out to Marie and 1 for Petr, who is no
// longer a diner (so not owed at the counter), the schnitzel 2 pieces for Jan (Petr's
// cancelled), a salad no terminal hands out; the dessert of terminal 6 has no order today.
TEST_F(TodayCountsTest, TheFixturesDay) {
  const TodayCounts counts = ReadTodayCounts(*connection);
  const CourseCounts schnitzel{2, "Kuřecí řízek", "H1", 2, 2, 0};
  EXPECT_EQ(counts.courses,
            (std::vector<CourseCounts>{
                {1, "Polévka", "P", 1, 3, 1}, schnitzel, {3, "Salát", "S", 3, 1, 0}}));
  EXPECT_EQ(counts.terminals,
            (std::vector<TerminalCounts>{{5, {{1, "Polévka", "P", 1, 2, 1}, schnitzel}}}));
}

// Each terminal's courses give the same figures as the counts its display shows.
TEST_F(TodayCountsTest, TerminalsAgreeWithTheDisplaysCounts) {
  connection->execute(
      QStringLiteral("UPDATE tobjednavky SET VydanoKusu = 1 WHERE objednavka_id = 2"));
  const TodayCounts counts = ReadTodayCounts(*connection);
  int compared = 0;
  for (const TerminalCounts &terminal : counts.terminals) {
    const QString sql =
        Format(CountsQueryFormat().join(QStringLiteral("\r\n")), {terminal.terminal, QString()});
    const ResultSet display = connection->query(sql);
    ASSERT_EQ(display.rows.size(), terminal.courses.size());
    for (size_t i = 0; i < display.rows.size(); ++i) {
      const CourseCounts &course = terminal.courses[i];
      SCOPED_TRACE(qPrintable(course.name));
      const bool showsRest =
          scalar(QStringLiteral("SELECT showrest FROM rtr_messes WHERE terminal_id = %1 AND "
                                "meal_id = %2")
                     .arg(terminal.terminal)
                     .arg(course.courseId)) == "1";
      EXPECT_EQ(display.rows[i][0].toString(), course.code);
      EXPECT_EQ(display.rows[i][3].toInt(), showsRest ? course.remaining() : course.handedOut);
      ++compared;
    }
  }
  EXPECT_EQ(compared, 2);
}

TEST_F(TodayCountsTest, WhichOrdersCount) {
  const struct {
    const char *what;
    const char *values; // datum, stravnik_id, chod_id, kusu, VydanoKusu, platne
    int total;          // soup ordered in total
    int atTerminal;     // soup ordered at terminal 5
  } cases[] = {
      {"cancelled", "CURDATE(), 1, 1, 5, 0, -1", 3, 2},
      {"no pieces", "CURDATE(), 1, 1, 0, 0, 1", 3, 2},
      {"negative pieces", "CURDATE(), 1, 1, -2, 0, 1", 3, 2},
      {"yesterday's", "CURDATE() - INTERVAL 1 DAY, 1, 1, 4, 0, 1", 3, 2},
      {"a diner no longer valid", "CURDATE(), 3, 1, 4, 0, 1", 7, 2},
      {"a diner not in the table", "CURDATE(), 99, 1, 4, 0, 1", 7, 2},
      {"owed", "CURDATE(), 2, 1, 3, 1, 1", 6, 5},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.what);
    connection->execute(QStringLiteral("SAVEPOINT one_order"));
    connection->execute(QStringLiteral("INSERT INTO tobjednavky (datum, stravnik_id, chod_id, "
                                       "kusu, VydanoKusu, platne) VALUES (%1)")
                            .arg(QString::fromLatin1(row.values)));
    const TodayCounts counts = ReadTodayCounts(*connection);
    ASSERT_EQ(counts.courses.size(), 3u);
    ASSERT_EQ(counts.terminals.size(), 1u);
    EXPECT_EQ(counts.courses[0].name, "Polévka");
    EXPECT_EQ(counts.courses[0].ordered, row.total);
    EXPECT_EQ(counts.terminals[0].courses[0].ordered, row.atTerminal);
    connection->execute(QStringLiteral("ROLLBACK TO SAVEPOINT one_order"));
  }
}

// A terminal whose courses only diners no longer valid ordered shows nothing, as its display.
TEST_F(TodayCountsTest, ATerminalWithNothingOwedIsLeftOut) {
  connection->execute(
      QStringLiteral("INSERT INTO tobjednavky (datum, stravnik_id, chod_id, "
                     "kusu, VydanoKusu, platne) VALUES (CURDATE(), 3, 4, 1, 0, 1)"));
  const TodayCounts counts = ReadTodayCounts(*connection);
  // In the counters' order: terminal 5's courses, terminal 6's, then those of no terminal.
  ASSERT_EQ(counts.courses.size(), 4u);
  EXPECT_EQ(counts.courses[2].name, "Moučník");
  EXPECT_EQ(counts.courses[3].name, "Salát");
  ASSERT_EQ(counts.terminals.size(), 1u);
  EXPECT_EQ(counts.terminals[0].terminal, 5);
}

// The running board over real HTTP: its poller on the fixture database, its JSON, its page
// files, and a mark that reaches an open event stream.
class BoardServerTest : public DbTest {
protected:
  BoardServerTest() : DbTest(false) {}

  void SetUp() override {
    DbTest::SetUp();
    QObject::connect(&poller, &TodayPoller::changed, &server, &BoardServer::setToday);
    QString error;
    ASSERT_TRUE(server.listen({QHostAddress(QHostAddress::LocalHost), 0}, &error));
    base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    poller.start();
  }

  QJsonObject today() {
    return QJsonDocument::fromJson(HttpGet(base + "/api/today").body).object();
  }
  QJsonObject expected() {
    QJsonObject json = TodayJson(ReadTodayCounts(*connection));
    json["database"] = QJsonObject{{"ok", true}, {"error", ""}};
    return json;
  }

  BoardServer server;
  TodayPoller poller{TestConnectionString(), {}, 200};
  QString base;
};

TEST_F(BoardServerTest, ServesTodaysFigures) {
  ASSERT_TRUE(ProcessEventsUntil([&] { return today() == expected(); }, 5000))
      << QJsonDocument(today()).toJson().constData();
  EXPECT_EQ(today()["courses"].toArray()[0].toObject()["name"].toString(), "Polévka");
}

// Everything the page loads comes from the board itself, never from the internet.
TEST_F(BoardServerTest, ServesEveryFileOfThePage) {
  const HttpAnswer page = HttpGet(base + "/");
  ASSERT_EQ(page.status, 200);
  EXPECT_TRUE(page.contentType.startsWith("text/html"));
  const QRegularExpression reference(QStringLiteral(R"((?:src|href)="([^"]+)\")"));
  QStringList files;
  for (const auto &match : reference.globalMatch(QString::fromUtf8(page.body)))
    files << match.captured(1);
  EXPECT_EQ(files, (QStringList{"/board.css", "/board.js"}));
  for (const QString &file : files) {
    const HttpAnswer answer = HttpGet(base + file);
    EXPECT_EQ(answer.status, 200) << qPrintable(file);
    EXPECT_FALSE(answer.body.contains("://")) << qPrintable(file);
  }
  EXPECT_FALSE(page.body.contains("://"));
  EXPECT_EQ(HttpGet(base + "/nothing").status, 404);
}

TEST_F(BoardServerTest, AMarkReachesAnOpenEventStream) {
  ASSERT_TRUE(ProcessEventsUntil([&] { return today() == expected(); }, 5000));
  QNetworkAccessManager network;
  std::unique_ptr<QNetworkReply> stream(network.get(QNetworkRequest(QUrl(base + "/events"))));
  QByteArray received;
  QObject::connect(stream.get(), &QNetworkReply::readyRead, [&] { received += stream->readAll(); });
  ASSERT_TRUE(ProcessEventsUntil([&] { return received.contains("event: today"); }, 5000));
  EXPECT_TRUE(
      received.contains("\"handed_out\":1,\"name\":\"Polévka\",\"number\":1,\"ordered\":3"));

  connection->execute(
      QStringLiteral("UPDATE tobjednavky SET VydanoKusu = 1 WHERE objednavka_id = 1"));
  const bool arrived = ProcessEventsUntil(
      [&] {
        return received.contains(
            "\"handed_out\":2,\"name\":\"Polévka\",\"number\":1,\"ordered\":3");
      },
      2000);
  connection->execute(
      QStringLiteral("UPDATE tobjednavky SET VydanoKusu = 0 WHERE objednavka_id = 1"));
  EXPECT_TRUE(arrived) << received.constData();
}

// A database that goes away keeps the last figures on the board, says why, and is read
// again once it is back.
TEST_F(BoardServerTest, ADatabaseDownAndBack) {
  ReviveDbAtEnd revive;
  ASSERT_TRUE(ProcessEventsUntil([&] { return today() == expected(); }, 5000));
  const QJsonValue courses = today()["courses"];
  connection->close();
  ASSERT_TRUE(DbService("kill"));
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return !today()["database"].toObject()["ok"].toBool(); }, 15000));
  EXPECT_FALSE(today()["database"].toObject()["error"].toString().isEmpty());
  EXPECT_EQ(today()["courses"], courses);
  ASSERT_TRUE(DbService("revive"));
  EXPECT_TRUE(ProcessEventsUntil([&] { return today() == expected(); }, 15000));
}

} // namespace
