// A DataSource naming several ODBC data sources: the connection takes the first that
// answers, and after losing its server it moves on to the next one that answers.
#include "data/ado_query_x.h"
#include "data/db_test_support.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kDead = QStringLiteral("hlasatel dead");
const QString kCopy = QStringLiteral("hlasatel copy");
const QString kSecond = QStringLiteral("hlasatel_second");

// Runs the db service's script for a server of this test's own.
bool SecondServer(const QString &action, const QString &dir) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HLASATEL_DB_DSN_NAME"), kSecond);
  process.setProcessEnvironment(env);
  process.start(RequiredEnv("HLASATEL_DB_SCRIPT"), {action, dir});
  return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

QString EnvFileValue(const QString &envFile, const QString &key) {
  QFile file(envFile);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  for (const QByteArray &line : file.readAll().split('\n'))
    if (line.startsWith(key.toUtf8() + '='))
      return QString::fromUtf8(line.mid(key.size() + 1));
  return {};
}

QString Section(const QString &name, const QString &place) {
  return QStringLiteral("\n[%1]\nDriver=MariaDB\n%2\nDATABASE=hlasatel\nUSER=root\nPASSWORD=\n"
                        "CHARSET=utf8mb4\n")
      .arg(name, place);
}

// The fixture's data sources and more, in an odbc.ini of this test's own: one on a port
// nobody listens on, the fixture's server under a name with a blank, and (once started) a
// second server.
class DataSourcesTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    original_ = qgetenv("ODBCINI");
    QFile fixture(QString::fromLocal8Bit(original_));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    ini_ = QString::fromUtf8(fixture.readAll());
    ini_ += Section(kDead, QStringLiteral("SERVER=127.0.0.1\nPORT=%1").arg(DeadPort()));
    ini_ += Section(kCopy, QStringLiteral("SOCKET=") + RequiredEnv("HLASATEL_DB_SOCKET"));
    writeIni();
  }
  void TearDown() override {
    qputenv("ODBCINI", original_);
    DbTest::TearDown();
  }

  void addSecondServer(const QString &socket) {
    ini_ += Section(kSecond, QStringLiteral("SOCKET=") + socket);
    writeIni();
  }

  // The socket of the server the connection is on.
  static QString ServerSocket(TADOConnectionX &on, Rerun rerun = Rerun::OnFreshSession) {
    return ValueText(on.query(QStringLiteral("select @@socket"), {}, rerun).rows[0][0]);
  }

  static TADOConnectionX Connection(const QString &dataSource) {
    return TADOConnectionX(QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;"
                                          "Data Source=") +
                           dataSource);
  }

  QString fixture = RequiredEnv("HLASATEL_DB_DSN");
  QString fixtureSocket = RequiredEnv("HLASATEL_DB_SOCKET");

private:
  QByteArray original_;
  QString ini_;
  QTemporaryDir iniDir_;

  // A loopback port that refuses connections: bound once, then closed.
  static int DeadPort() {
    SilentListener listener;
    return listener.port();
  }
  void writeIni() {
    const QString path = iniDir_.filePath(QStringLiteral("odbc.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ini_.toUtf8());
    file.close();
    qputenv("ODBCINI", QFile::encodeName(path));
  }
};

TEST_F(DataSourcesTest, TheFirstThatAnswersServes) {
  const struct {
    QString dataSource;
    QString inUse; // empty: no data source answers
  } cases[] = {
      {fixture, fixture},
      {kDead + QLatin1Char(',') + fixture, fixture},
      {kCopy, kCopy},
      {QStringLiteral(" %1 , %2 ").arg(kDead, kCopy), kCopy},
      {fixture + QLatin1Char(',') + kCopy, fixture},
      {kDead, {}},
      {kDead + QStringLiteral(",nosuchdsn"), {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.dataSource.toStdString());
    TADOConnectionX connection = Connection(c.dataSource);
    if (!c.inUse.isEmpty()) {
      EXPECT_EQ(ServerSocket(connection), fixtureSocket);
      EXPECT_EQ(connection.DataSourceInUse(), c.inUse);
      continue;
    }
    try {
      connection.Open();
      ADD_FAILURE() << "connected";
    } catch (const EOdbcError &error) {
      const QStringList names = c.dataSource.split(QLatin1Char(','));
      // One data source fails with the driver's message as it is; several name each.
      if (names.size() == 1)
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("[ma-")))
            << error.message().toStdString();
      else
        for (const QString &name : names)
          EXPECT_TRUE(error.message().contains(name + QStringLiteral(": ")))
              << error.message().toStdString();
    }
    EXPECT_FALSE(connection.isOpen());
  }
}

TEST_F(DataSourcesTest, AServerLostMidUseHandsOverToTheNextThatAnswers) {
  QTemporaryDir secondDir;
  ASSERT_TRUE(SecondServer(QStringLiteral("start"), secondDir.path()));
  const auto stop = qScopeGuard([&] { SecondServer(QStringLiteral("stop"), secondDir.path()); });
  const QString secondSocket = EnvFileValue(secondDir.filePath(QStringLiteral("db.env")),
                                            QStringLiteral("HLASATEL_DB_SOCKET"));
  addSecondServer(secondSocket);

  TADOConnectionX connection = Connection(kSecond + QLatin1Char(',') + fixture);
  EXPECT_EQ(ServerSocket(connection), secondSocket);
  EXPECT_EQ(connection.DataSourceInUse(), kSecond);

  ASSERT_TRUE(SecondServer(QStringLiteral("kill"), secondDir.path()));
  // A plain read runs again at once, on the next data source.
  EXPECT_EQ(ServerSocket(connection), fixtureSocket);
  EXPECT_EQ(connection.DataSourceInUse(), fixture);

  // The second back: the connection stays where it is, and goes round to it when the
  // fixture's connection is lost.
  ASSERT_TRUE(SecondServer(QStringLiteral("revive"), secondDir.path()));
  EXPECT_EQ(ServerSocket(connection), fixtureSocket);
  TADOConnectionX killer(TestConnectionString());
  killer.execute(QStringLiteral("KILL CONNECTION ") +
                 ValueText(connection.query(QStringLiteral("select connection_id()")).rows[0][0]));
  EXPECT_THROW(ServerSocket(connection, Rerun::Never), EOdbcError);
  EXPECT_EQ(ServerSocket(connection), secondSocket);
  EXPECT_EQ(connection.DataSourceInUse(), kSecond);
}

} // namespace
