/*
 * Tests the counter's status reporting: CounterStatus snapshots turned into JSON and metrics text,
 * StatusRecorder collecting part reports and daily counts, parsing of the status port setting, and
 * StatusServer answering /status and /metrics over HTTP. FilledStatus builds a snapshot with every
 * field set relative to the fixed time kNow, so derived values such as uptime and timestamps can
 * be checked exactly.
 */
#include "status/http_get.h"
#include "status/status_recorder.h"
#include "status/status_server.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A fixed clock passed to StatusJson and StatusMetrics keeps uptime and times independent of when
// the test runs.
const QDateTime kNow(QDate(2026, 3, 2), QTime(11, 30, 0));

CounterStatus FilledStatus() {
  CounterStatus status;
  status.version = QStringLiteral("1.2.3");
  status.termid = 5;
  // Started an hour before kNow, so uptime reads 3600 seconds.
  status.startedAt = kNow.addSecs(-3600);
  status.database = {PartState::Ok, {}};
  status.display = {PartState::Failed, QStringLiteral("/dev/ttyUSB0: Input/output error")};
  status.sound = {PartState::Off, {}};
  status.lastChipAt = kNow.addSecs(-42);
  status.announcementsToday = 17;
  status.failuresToday = {{QStringLiteral("display"), 3}, {QStringLiteral("mark"), 1}};
  return status;
}

TEST(CounterStatus, StateNamesReadBack) {
  for (PartState state : {PartState::Unknown, PartState::Ok, PartState::Off, PartState::Failed})
    EXPECT_EQ(PartStateFromName(PartStateName(state)), state) << qPrintable(PartStateName(state));
  // Names are case-sensitive: the name of Ok is "ok", so "OK" reads as Unknown.
  EXPECT_EQ(PartStateFromName(QStringLiteral("OK")), PartState::Unknown);
}

TEST(CounterStatus, JsonCarriesEveryField) {
  const QJsonObject json = StatusJson(FilledStatus(), kNow);
  EXPECT_EQ(json["version"].toString(), "1.2.3");
  EXPECT_EQ(json["termid"].toInt(), 5);
  EXPECT_EQ(json["uptime_seconds"].toInt(), 3600);
  EXPECT_EQ(json["last_chip"].toString(), kNow.addSecs(-42).toString(Qt::ISODate));
  EXPECT_EQ(json["announcements_today"].toInt(), 17);
  const QJsonObject parts = json["parts"].toObject();
  const struct {
    const char *part;
    const char *state;
    const char *detail;
  } expected[] = {{"database", "ok", ""},
                  {"display", "failed", "/dev/ttyUSB0: Input/output error"},
                  {"sound", "off", ""},
                  {"reader", "unknown", ""}};
  for (const auto &row : expected) {
    SCOPED_TRACE(row.part);
    EXPECT_EQ(parts[row.part]["state"].toString(), row.state);
    EXPECT_EQ(parts[row.part]["detail"].toString(), row.detail);
  }
  EXPECT_EQ(json["failures_today"].toObject(), (QJsonObject{{"display", 3}, {"mark", 1}}));
}

TEST(CounterStatus, JsonOfAFreshCounterHasNullTimes) {
  // A default CounterStatus has no start or chip time: both come out as JSON null, and uptime as
  // 0.
  const QJsonObject json = StatusJson(CounterStatus{}, kNow);
  EXPECT_TRUE(json["last_chip"].isNull());
  EXPECT_TRUE(json["started"].isNull());
  EXPECT_EQ(json["uptime_seconds"].toInt(), 0);
}

TEST(CounterStatus, MetricsInTheTextFormat) {
  CounterStatus status = FilledStatus();
  status.failuresToday[QStringLiteral("a \"quoted\\kind\"\nx")] = 2;
  const QByteArray metrics = StatusMetrics(status, kNow);
  for (const char *line :
       {"hlasatel_info{version=\"1.2.3\",termid=\"5\"} 1\n", "hlasatel_uptime_seconds 3600\n",
        "hlasatel_part_state{part=\"database\",state=\"ok\"} 1\n",
        "hlasatel_part_state{part=\"database\",state=\"failed\"} 0\n",
        "hlasatel_part_state{part=\"display\",state=\"failed\"} 1\n",
        "hlasatel_part_state{part=\"reader\",state=\"unknown\"} 1\n",
        "hlasatel_announcements_today 17\n", "hlasatel_failures_today{kind=\"display\"} 3\n",
        "hlasatel_failures_today{kind=\"a \\\"quoted\\\\kind\\\"\\nx\"} 2\n",
        "# TYPE hlasatel_failures_today gauge\n"})
    EXPECT_TRUE(metrics.contains(line)) << line << "\nin:\n" << metrics.constData();
  EXPECT_TRUE(metrics.contains("hlasatel_last_chip_timestamp_seconds " +
                               QByteArray::number(kNow.addSecs(-42).toSecsSinceEpoch()) + "\n"));
  // Without a chip time, the last-chip metric is left out entirely.
  EXPECT_FALSE(StatusMetrics(CounterStatus{}, kNow).contains("hlasatel_last_chip"));
}

TEST(StatusRecorder, CountsTodayAndStartsAgainNextDay) {
  const QDateTime start(QDate(2026, 3, 2), QTime(6, 0));
  StatusRecorder recorder(QStringLiteral("1.0"), 5, start);
  recorder.setPart(StatusRecorder::Part::Sound, PartState::Failed, QStringLiteral("no device"));
  recorder.setPart(StatusRecorder::Part::Reader, PartState::Ok);
  // at(days, hour) is start plus whole days and hours, so at(0, 5) is 11:00 the same day and at(1,
  // 0) is 6:00 the next day.
  const auto at = [&](int days, int hour) { return start.addDays(days).addSecs(3600 * hour); };
  recorder.chipRead(at(0, 5));
  recorder.announced(at(0, 5));
  recorder.announced(at(0, 6));
  recorder.failed(QStringLiteral("sound"), at(0, 6));

  CounterStatus today = recorder.snapshot(at(0, 7));
  EXPECT_EQ(today.announcementsToday, 2);
  EXPECT_EQ(today.failuresToday, (std::map<QString, int>{{"sound", 1}}));
  EXPECT_EQ(today.lastChipAt, at(0, 5));
  EXPECT_EQ(today.sound.state, PartState::Failed);
  EXPECT_EQ(today.sound.detail, "no device");
  EXPECT_EQ(today.reader.state, PartState::Ok);
  // A part that was never reported stays Unknown.
  EXPECT_EQ(today.database.state, PartState::Unknown);

  // After midnight the day's counts are gone; the parts and the last chip stay.
  CounterStatus tomorrow = recorder.snapshot(at(1, 0));
  EXPECT_EQ(tomorrow.announcementsToday, 0);
  EXPECT_TRUE(tomorrow.failuresToday.empty());
  EXPECT_EQ(tomorrow.lastChipAt, at(0, 5));
  EXPECT_EQ(tomorrow.sound.state, PartState::Failed);
  recorder.announced(at(1, 1));
  // Counting starts again from zero on the new day.
  EXPECT_EQ(recorder.snapshot(at(1, 2)).announcementsToday, 1);
}

// Parts report from their own threads; no report is lost.
TEST(StatusRecorder, TakesReportsFromManyThreads) {
  const QDateTime now = QDateTime::currentDateTime();
  StatusRecorder recorder(QStringLiteral("1.0"), 5, now);
  std::vector<std::thread> threads;
  // Four threads each make 1000 reports and snapshots, so both totals have to be exactly 4000.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        recorder.announced(now);
        recorder.failed(QStringLiteral("mark"), now);
        recorder.snapshot(now);
      }
    });
  for (std::thread &thread : threads)
    thread.join();
  const CounterStatus status = recorder.snapshot(now);
  EXPECT_EQ(status.announcementsToday, 4000);
  EXPECT_EQ(status.failuresToday.at(QStringLiteral("mark")), 4000);
}

TEST(StatusPortSetting, ReadsEveryForm) {
  const struct {
    const char *setting;
    bool on;
    const char *address; // when on
    bool error;
  } cases[] = {
      {"", false, "", false},
      {"0", false, "", false},
      {"  ", false, "", false},
      {"8081", true, "127.0.0.1:8081", false},
      {"0.0.0.0:9000", true, "0.0.0.0:9000", false},
      {"192.168.1.20:9000", true, "192.168.1.20:9000", false},
      {"[::1]:9000", true, "[::1]:9000", false},
      {"localhost:9001", true, "127.0.0.1:9001", false},
      {"x8081", false, "", true},
      {"70000", false, "", true},
      {"kitchen:9000", false, "", true},
      {"127.0.0.1:", false, "", true},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.setting);
    QString error;
    const auto address = ListenFromStatusPort(QString::fromLatin1(row.setting), &error);
    EXPECT_EQ(address.has_value(), row.on);
    EXPECT_EQ(!error.isEmpty(), row.error) << qPrintable(error);
    if (address) {
      EXPECT_EQ(ListenAddressText(*address), row.address);
    }
  }
}

// The server answers from the snapshot of each request: a database that goes down and comes
// back shows in /status and /metrics as it happens.
TEST(StatusServer, ServesTheStatusOfEachRequest) {
  CounterStatus status = FilledStatus();
  // The server calls the lambda on each request, and it captures status by reference, so a change
  // made between requests shows in the next answer.
  StatusServer server([&status] { return status; });
  QString error;
  // Port 0 lets the system pick a free port, read back through server.port().
  ASSERT_TRUE(server.listen({QHostAddress(QHostAddress::LocalHost), 0}, &error))
      << qPrintable(error);
  const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());

  const struct {
    PartState state;
    const char *detail;
    const char *name;
  } steps[] = {{PartState::Ok, "", "ok"},
               {PartState::Failed, "Lost connection to server during query", "failed"},
               {PartState::Ok, "", "ok"}};
  for (const auto &step : steps) {
    SCOPED_TRACE(step.name);
    status.database = {step.state, QString::fromUtf8(step.detail)};
    const HttpAnswer json = HttpGet(base + "/status");
    ASSERT_EQ(json.status, 200);
    EXPECT_TRUE(json.contentType.startsWith("application/json"));
    const QJsonObject database =
        QJsonDocument::fromJson(json.body).object()["parts"].toObject()["database"].toObject();
    EXPECT_EQ(database["state"].toString(), step.name);
    EXPECT_EQ(database["detail"].toString(), step.detail);

    const HttpAnswer metrics = HttpGet(base + "/metrics");
    ASSERT_EQ(metrics.status, 200);
    EXPECT_TRUE(metrics.contentType.startsWith("text/plain"));
    EXPECT_TRUE(metrics.body.contains(QByteArray("hlasatel_part_state{part=\"database\",state=\"") +
                                      step.name + "\"} 1"));
  }
  // Any other path answers 404.
  EXPECT_EQ(HttpGet(base + "/other").status, 404);
}

TEST(StatusServer, ABusyPortIsAnError) {
  StatusServer first([] { return CounterStatus{}; });
  QString error;
  ASSERT_TRUE(first.listen({QHostAddress(QHostAddress::LocalHost), 0}, &error));
  StatusServer second([] { return CounterStatus{}; });
  // Listening on the port first already holds fails, with a message naming the address.
  EXPECT_FALSE(second.listen({QHostAddress(QHostAddress::LocalHost), first.port()}, &error));
  EXPECT_EQ(error, QStringLiteral("cannot listen on 127.0.0.1:%1").arg(first.port()));
}

} // namespace
