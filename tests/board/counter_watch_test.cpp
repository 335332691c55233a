/*
 * Starts three status servers on loopback, each answering from a CounterStatus that the test can
 * still edit, and adds a port that is closed right after it starts listening. A CounterWatch is
 * pointed at all four addresses with 100 as its second argument. Each changed signal replaces the
 * JSON the test reads. The test waits until the four counters show the expected level and reason.
 * It then clears the third counter's database failure and waits for that counter to turn green.
 */
#include "board/counter_watch.h"
#include "common/test_support.h"
#include "status/status_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// Three real counters' status servers and one address where nothing listens: the board's
// lights follow what each one says, and a recovery turns the light back to green.
TEST(CounterWatch, LightsFollowTheCountersStatus) {
  CounterStatus healthy;
  healthy.termid = 1;
  healthy.database.state = PartState::Ok;
  CounterStatus mute = healthy;
  mute.termid = 2;
  mute.sound = {PartState::Failed, QStringLiteral("no device")};
  CounterStatus offline = healthy;
  offline.termid = 3;
  offline.database = {PartState::Failed, QStringLiteral("Lost connection")};

  std::vector<std::unique_ptr<StatusServer>> servers;
  QStringList addresses;
  for (CounterStatus *status : {&healthy, &mute, &offline}) {
    // The lambda captures a pointer, so later edits to a status, such as the recovery further
    // down, reach its server without a restart.
    servers.push_back(std::make_unique<StatusServer>([status] { return *status; }));
    QString error;
    // Port 0 lets the system pick a free port, and port() reads back the one it chose.
    ASSERT_TRUE(servers.back()->listen({QHostAddress(QHostAddress::LocalHost), 0}, &error));
    addresses << QStringLiteral("127.0.0.1:%1").arg(servers.back()->port());
  }
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  addresses << QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
  // Closing after listening frees the port, so connections to it are refused, while its number
  // stays known for the unreachable fourth address.
  closed.close();

  CounterWatch watch(addresses, 100);
  // The JSON is taken before connecting, so lights() has something to parse before the first
  // changed signal arrives.
  QByteArray latest = watch.json();
  QObject::connect(&watch, &CounterWatch::changed, [&](const QByteArray &json) { latest = json; });
  watch.start();
  const auto lights = [&] {
    QStringList seen;
    for (const QJsonValue counter : QJsonDocument::fromJson(latest)["counters"].toArray())
      seen << counter["level"].toString() + " " + counter["reason"].toString();
    return seen;
  };
  const QStringList expected{"green v pořádku", "amber zvuk: no device",
                             "red databáze: Lost connection", "red nedostupný: "};
  ProcessEventsUntil(
      [&] {
        // The fourth line is waited on by length and checked below only by its start, because the
        // connection error text that follows "nedostupný: " is not fixed.
        return lights().size() == 4 && lights()[3].size() > 14 &&
               lights().mid(0, 3) == expected.mid(0, 3);
      },
      5000);
  ASSERT_EQ(lights().mid(0, 3), expected.mid(0, 3));
  EXPECT_TRUE(lights()[3].startsWith(expected[3])) << qPrintable(lights()[3]);
  // The counters keep the order of the addresses list, which the termid of the second entry shows.
  EXPECT_EQ(QJsonDocument::fromJson(latest)["counters"][1]["termid"].toInt(), 2);

  // The server's lambda reads this status on every request, so the next poll sees the database as
  // Ok.
  offline.database = {PartState::Ok, {}};
  EXPECT_TRUE(ProcessEventsUntil([&] { return lights()[2] == "green v pořádku"; }, 5000));
}

} // namespace
