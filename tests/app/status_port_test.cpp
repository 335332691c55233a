// The counter's own status endpoint: the real headless program on a database server of this
// test's own, which the test kills and revives, asked over HTTP what it is doing.
#include "common/test_support.h"
#include "headless_program.h"
#include "sound_capture.h"
#include "status/http_get.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kDataSource = QStringLiteral("hlasatel_status");
const QString kChip = QStringLiteral("0A1B2C3D");          // today's two meals and a buffet item
const QString kHandedOutChip = QStringLiteral("11223344"); // today's soup, handed out
const QString kExpiredChip = QStringLiteral("99887766");   // a card no longer valid

// A MariaDB server of this suite alone: the fixture's shared one must never go down.
class OwnServer {
public:
  OwnServer() {
    ok_ = run(QStringLiteral("start"));
    QFile env(dir_.filePath(QStringLiteral("db.env")));
    if (!env.open(QIODevice::ReadOnly))
      return;
    for (const QByteArray &line : env.readAll().split('\n')) {
      if (line.startsWith("ODBCINI=") || line.startsWith("ODBCSYSINI="))
        odbcEnv_ << QString::fromUtf8(line);
      if (line.startsWith("HLASATEL_DB_SOCKET="))
        socket_ = QString::fromUtf8(line.mid(line.indexOf('=') + 1));
    }
  }
  ~OwnServer() { run(QStringLiteral("stop")); }
  bool ok() const { return ok_; }
  bool run(const QString &action) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HLASATEL_DB_DSN_NAME"), kDataSource);
    process.setProcessEnvironment(env);
    process.start(RequiredEnv("HLASATEL_DB_SCRIPT"), {action, dir_.path()});
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
  }
  // Runs SQL on its canteen database through the command-line client.
  bool exec(const QByteArray &sql) {
    QProcess client;
    client.start("mariadb", {"--no-defaults", "-S", socket_, "-uroot", "hlasatel"});
    client.write(sql);
    client.closeWriteChannel();
    return client.waitForFinished(30000) && client.exitCode() == 0;
  }
  // ODBCINI=... and ODBCSYSINI=..., for a program that is to reach it.
  const QStringList &odbcEnv() const { return odbcEnv_; }

private:
  QTemporaryDir dir_;
  bool ok_ = false;
  QStringList odbcEnv_;
  QString socket_;
};

// A loopback port free at the time of asking.
quint16 FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  return probe.serverPort();
}

// The local addresses ("127.0.0.1:8081") of the TCP sockets a process listens on.
QStringList ListeningAddresses(qint64 pid) {
  QStringList inodes;
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
    const QString target = QFile::symLinkTarget(fds.filePath(fd));
    if (target.contains(QStringLiteral("socket:[")))
      inodes << target.section(QLatin1Char('['), 1).chopped(1);
  }
  QStringList addresses;
  QFile table(QStringLiteral("/proc/net/tcp"));
  if (!table.open(QIODevice::ReadOnly))
    return {QStringLiteral("/proc/net/tcp unreadable")};
  for (const QByteArray &line : table.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 10 || fields[3] != "0A" || !inodes.contains(QString::fromLatin1(fields[9])))
      continue;
    const QList<QByteArray> local = fields[1].split(':'); // address as little-endian hex
    const quint32 ip = qFromBigEndian(local[0].toUInt(nullptr, 16));
    addresses << QStringLiteral("%1:%2")
                     .arg(QHostAddress(ip).toString())
                     .arg(local[1].toUInt(nullptr, 16));
  }
  return addresses;
}

// The headless program on the server, with its status served as the setting says.
class Counter {
public:
  Counter(const OwnServer &server, const QString &statusPort) {
    program_.start({"KusPol=0", "Format=#ident# - - #pocet# $ks", "VydFormat=jizvydano - #ident#",
                    "UseDisp=1", "Termid=7", "DispCom=" + program_.inHome("no-display"),
                    "DataSource=" + kDataSource, "StatusPort=" + statusPort},
                   server.odbcEnv(), true);
  }

  void read(const QString &code) { program_.read(code); }
  QString errors() { return program_.errors(); }
  bool serving() {
    return ProcessEventsUntil([&] { return errors().contains("hlasatel: serving from"); });
  }
  qint64 pid() { return program_.process().processId(); }
  bool running() { return program_.process().state() == QProcess::Running; }

private:
  HeadlessProgram program_;
};

QJsonObject Status(quint16 port) {
  const HttpAnswer answer = HttpGet(QStringLiteral("http://127.0.0.1:%1/status").arg(port));
  return answer.status == 200 ? QJsonDocument::fromJson(answer.body).object() : QJsonObject();
}

// The value at a path of keys ("parts/database/state").
QJsonValue At(const QJsonObject &json, const QString &path) {
  QJsonValue value = json;
  for (const QString &key : path.split(QLatin1Char('/')))
    value = value.toObject().value(key);
  return value;
}

std::string PartState(const QJsonObject &status, const QString &part) {
  return At(status, "parts/" + part + "/state").toString().toStdString();
}

class StatusPortTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<OwnServer>();
    // The soup's word has a clip, so that an announcement plays on the sound output.
    if (server_->ok())
      server_->exec("update tsnd set snd = x'" + ToneMp3(440).toHex() +
                    "' where Ident = 'polevka'");
  }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override { ASSERT_TRUE(server_->ok()); }

  static std::unique_ptr<OwnServer> server_;
};
std::unique_ptr<OwnServer> StatusPortTest::server_;

TEST_F(StatusPortTest, ListensWhereTheSettingSaysAndNowhereElse) {
  const quint16 port = FreePort();
  const QString p = QString::number(port);
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
  const QString takenPort = QString::number(taken.serverPort());
  const struct {
    QString setting;
    QString listensOn; // empty: nothing
    QString reported;  // on standard error, once; empty: nothing
  } cases[] = {
      {"", "", ""},
      {"0", "", ""},
      {p, "127.0.0.1:" + p, ""}, // a bare port is the loopback address only
      {"127.0.0.2:" + p, "127.0.0.2:" + p, ""},
      {"banana", "", "'banana' names no TCP port"},
      {"127.0.0.1:" + takenPort, "", "cannot listen on 127.0.0.1:" + takenPort},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.setting.toStdString());
    Counter counter(*server_, c.setting);
    ASSERT_TRUE(counter.serving()) << counter.errors().toStdString();
    EXPECT_EQ(ListeningAddresses(counter.pid()),
              c.listensOn.isEmpty() ? QStringList() : QStringList{c.listensOn});
    EXPECT_EQ(counter.errors().count(QStringLiteral("StatusPort:")), c.reported.isEmpty() ? 0 : 1)
        << counter.errors().toStdString();
    if (!c.reported.isEmpty()) {
      EXPECT_TRUE(counter.errors().contains(c.reported)) << counter.errors().toStdString();
    }
    EXPECT_TRUE(counter.running());
  }
}

TEST_F(StatusPortTest, TellsTheChipsAnnouncedAndTheDatabaseGoingAndComingBack) {
  const quint16 port = FreePort();
  Counter counter(*server_, QString::number(port));
  ASSERT_TRUE(counter.serving()) << counter.errors().toStdString();

  // The voice table opened at the start: the database is known to work.
  QJsonObject status = Status(port);
  EXPECT_EQ(status["termid"].toInt(), 7);
  EXPECT_FALSE(status["version"].toString().isEmpty());
  EXPECT_EQ(PartState(status, "database"), "ok");
  EXPECT_EQ(At(status, "parts/database/detail").toString(), kDataSource);
  EXPECT_EQ(PartState(status, "display"), "failed"); // DispCom names no device
  EXPECT_NE(PartState(status, "reader"), "unknown");
  EXPECT_TRUE(status["last_chip"].isNull());
  EXPECT_EQ(status["announcements_today"].toInt(), 0);

  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  counter.read(kChip);
  // Its clips played: the sound works.
  ASSERT_TRUE(ProcessEventsUntil(
      [&] {
        status = Status(port);
        return status["announcements_today"].toInt() == 1 && PartState(status, "sound") == "ok";
      },
      20000))
      << QJsonDocument(status).toJson().toStdString() << counter.errors().toStdString();
  const QDateTime lastChip = QDateTime::fromString(status["last_chip"].toString(), Qt::ISODate);
  EXPECT_TRUE(lastChip >= before && lastChip <= QDateTime::currentDateTime())
      << status["last_chip"].toString().toStdString();
  EXPECT_EQ(At(status, "failures_today/display").toInt(), 1);
  EXPECT_EQ(At(status, "failures_today/database").toInt(), 0);

  const HttpAnswer metrics = HttpGet(QStringLiteral("http://127.0.0.1:%1/metrics").arg(port));
  EXPECT_EQ(metrics.status, 200);
  for (const char *line :
       {"hlasatel_announcements_today 1\n",
        "hlasatel_part_state{part=\"database\",state=\"ok\"} 1\n", "hlasatel_info{version=\""})
    EXPECT_TRUE(metrics.body.contains(line)) << line;
  EXPECT_TRUE(metrics.body.contains("hlasatel_last_chip_timestamp_seconds " +
                                    QByteArray::number(lastChip.toSecsSinceEpoch())));

  // The server killed: the next chip's query fails, and /status says so.
  ASSERT_TRUE(server_->run(QStringLiteral("kill")));
  counter.read(kHandedOutChip);
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return PartState(Status(port), "database") == "failed"; }, 20000))
      << counter.errors().toStdString();
  status = Status(port);
  EXPECT_GE(At(status, "failures_today/database").toInt(), 1);
  EXPECT_FALSE(At(status, "parts/database/detail").toString().isEmpty());
  EXPECT_EQ(status["announcements_today"].toInt(), 1);
  const HttpAnswer down = HttpGet(QStringLiteral("http://127.0.0.1:%1/metrics").arg(port));
  EXPECT_TRUE(down.body.contains("hlasatel_part_state{part=\"database\",state=\"failed\"} 1\n"));

  // Back: the next query works again.
  ASSERT_TRUE(server_->run(QStringLiteral("revive")));
  counter.read(kExpiredChip);
  EXPECT_TRUE(ProcessEventsUntil(
      [&] {
        status = Status(port);
        return PartState(status, "database") == "ok" && status["announcements_today"].toInt() == 2;
      },
      20000))
      << counter.errors().toStdString();
}

} // namespace
