/*
 * Tests two board pieces. The first is the health light a counter's status JSON produces,
 * including the case where the counter cannot be reached at all. The second is how the board's
 * configuration is read from an INI file, with optional command-line values taking precedence over
 * the file.
 */
#include "board/board_config.h"
#include "board/counter_health.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A failed display or sound part gives amber, while a failed database or reader gives red. States
// such as "off" or "unknown" count as healthy. The reason lists each failed part, with its detail
// after a colon, joined by "; ".
TEST(CounterHealth, FailedPartsDecideTheLight) {
  const struct {
    const char *parts; // JSON of "parts"
    HealthLevel level;
    const char *reason;
  } cases[] = {
      {R"({"database":{"state":"ok"},"display":{"state":"ok"},"sound":{"state":"ok"},
          "reader":{"state":"ok"}})",
       HealthLevel::Green, "v pořádku"},
      {R"({"database":{"state":"ok"},"display":{"state":"off"},"sound":{"state":"unknown"}})",
       HealthLevel::Green, "v pořádku"},
      {R"({"display":{"state":"failed","detail":"/dev/ttyS0: EIO"}})", HealthLevel::Amber,
       "displej: /dev/ttyS0: EIO"},
      {R"({"sound":{"state":"failed"}})", HealthLevel::Amber, "zvuk"},
      {R"({"database":{"state":"failed","detail":"Lost connection"},
          "sound":{"state":"failed","detail":"no device"}})",
       HealthLevel::Red, "databáze: Lost connection; zvuk: no device"},
      {R"({"reader":{"state":"failed"}})", HealthLevel::Red, "čtečka"},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.parts);
    const QJsonObject status{{"parts", QJsonDocument::fromJson(row.parts).object()}};
    const CounterHealth health = HealthOfStatus(status);
    EXPECT_EQ(health.level, row.level);
    EXPECT_EQ(health.reason, QString::fromUtf8(row.reason));
  }
  // An unreachable counter is red, and its reason carries the connection error after a prefix.
  const CounterHealth unreachable = HealthOfUnreachable(QStringLiteral("Connection refused"));
  EXPECT_EQ(unreachable.level, HealthLevel::Red);
  EXPECT_EQ(unreachable.reason, QStringLiteral("nedostupný: Connection refused"));
}

class BoardConfigTest : public ::testing::Test {
protected:
  // Writes the INI text into a fresh Hlasatel.ini in the temporary folder and clears the previous
  // error before reading it back.
  std::optional<BoardConfig> read(const QByteArray &ini, const BoardArguments &args = {}) {
    QFile file(dir.filePath(QStringLiteral("Hlasatel.ini")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ini);
    file.close();
    error.clear();
    return ReadBoardConfig(file.fileName(), args, &error);
  }
  QTemporaryDir dir;
  QString error;
};

TEST_F(BoardConfigTest, ReadsTheCountersFileAndTheCommandLine) {
  const auto config = read("[Setup]\nDataSource=canteen\nDbTimeout=3\n"
                           "[Board]\nListen=0.0.0.0:9090\nCounters=10.0.0.5:8081, kasa2:8081\n");
  ASSERT_TRUE(config) << qPrintable(error);
  // The connection string is built around the DataSource name, and DbTimeout becomes the read
  // timeout in seconds.
  EXPECT_EQ(config->connectionString,
            "Provider=MSDASQL.1;Persist Security Info=False;Data Source=canteen");
  EXPECT_EQ(config->timeouts.readSeconds, 3);
  EXPECT_EQ(ListenAddressText(config->listen), "0.0.0.0:9090");
  // The comma-separated counter list is split, and the spaces around each entry are dropped.
  EXPECT_EQ(config->counters, (QStringList{"10.0.0.5:8081", "kasa2:8081"}));

  // The command-line listen address and counter list replace the file's values.
  const auto overridden = read("[Setup]\nDataSource=canteen\n[Board]\nListen=0.0.0.0:9090\n",
                               {QStringLiteral("127.0.0.1:7000"), QStringLiteral("a:1")});
  ASSERT_TRUE(overridden) << qPrintable(error);
  EXPECT_EQ(ListenAddressText(overridden->listen), "127.0.0.1:7000");
  EXPECT_EQ(overridden->counters, QStringList{"a:1"});

  const auto defaults = read("[Setup]\nDataSource=canteen\n");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(ListenAddressText(defaults->listen), "127.0.0.1:8080");
  EXPECT_TRUE(defaults->counters.isEmpty());
}

// The cases cover a missing DataSource, a listen address without a port, a host name instead of an
// IP in Listen, and counters lacking a port, a host, or a port within range.
TEST_F(BoardConfigTest, BadInputIsAClearError) {
  const struct {
    QByteArray ini;
    BoardArguments args;
    const char *error;
  } cases[] = {
      {"[Setup]\nTermid=5\n", {}, "names no DataSource in [Setup]"},
      {"[Setup]\nDataSource=x\n", {QStringLiteral("nowhere"), {}}, "'nowhere' names no TCP port"},
      {"[Setup]\nDataSource=x\n[Board]\nListen=kitchen:80\n", {}, "'kitchen' is not an IP address"},
      {"[Setup]\nDataSource=x\n", {{}, QStringLiteral("10.0.0.5")}, "counter '10.0.0.5' is not"},
      {"[Setup]\nDataSource=x\n", {{}, QStringLiteral(":8081")}, "counter ':8081' is not"},
      {"[Setup]\nDataSource=x\n", {{}, QStringLiteral("a:99999")}, "counter 'a:99999' is not"},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.ini.constData());
    EXPECT_FALSE(read(row.ini, row.args));
    // Only a part of the message has to match, so the cases check the offending value rather than
    // the full wording.
    EXPECT_TRUE(error.contains(QString::fromLatin1(row.error))) << qPrintable(error);
  }
}

} // namespace
