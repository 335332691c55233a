// Hlasatel as a diner meets it: the program with its window on the X display, a chip read
// typed into another program's window, the customer display on a pseudo-terminal, the sound
// played into an ALSA FIFO and the canteen in the test database.
#include "canteen_world.h"
#include "common/test_support.h"
#include "pty_peer.h"
#include "sound_capture.h"
#include "x11_typist.h"

#include "data/index_check.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QByteArray Line(int row, const QByteArray &text) {
  return QByteArray("\x1b\x6c\x01") + char(row) + '\x18' + text;
}

class EndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    QFile ini(home.filePath("Hlasatel.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Setup]\r\nKusPol=0\r\nKusPolF=#ident#\r\nFormat=#ident# - - #pocet# $ks\r\n"
               "VydFormat=jizvydano - #ident#\r\nUseDisp=1\r\nTermid=0\r\nDataSource=" +
               RequiredEnv("HLASATEL_DB_DSN") + "\r\nDispCom=" + RequiredEnv("HLASATEL_PTY_A") +
               "\r\n")
                  .toLocal8Bit());
    ini.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("ALSA_CONFIG_PATH", capture.alsaConfigPath());
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(HLASATEL_BINARY, {"--home", home.path()});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(PollUntil([&] { return WindowMapped(displayName, "Stravko-Voice"); }, 20000))
        << "the main window did not appear";
    // The greeting went out while the data module was created.
    const QByteArray greeting = display.readQuiet(300);
    ASSERT_TRUE(greeting.contains("VOXTEC")) << greeting.toStdString();
  }

  void TearDown() override {
    program.terminate();
    if (!program.waitForFinished(5000)) {
      program.kill();
      program.waitForFinished(5000);
    }
  }

  QString orderMark(int id) {
    return world.value(QStringLiteral("select concat(VydanoKusu, ' ', VydejPosledniDatum = "
                                      "curdate(), ' ', VydanoZdroj) from tobjednavky where "
                                      "objednavka_id = %1")
                           .arg(id));
  }

  // Types the chip as the reader does and waits until the announcement has gone quiet.
  QByteArray readChip(const QString &typed, const std::function<bool()> &done) {
    typist.type(typed);
    EXPECT_TRUE(PollUntil(done, 30000)) << "the announcement did not finish";
    return display.readQuiet(500);
  }

  QStringList heard() {
    return CanteenWorld::IdentsOf(
        DetectTones(SplitWavStreams(capture.received()), CanteenWorld::ToneFrequencies()));
  }

  QString displayName = RequiredEnv("DISPLAY");
  QTemporaryDir home;
  SoundCapture capture;
  CanteenWorld world;
  PtyPeer display{RequiredEnv("HLASATEL_PTY_B")};
  QProcess program;
  X11Typist typist{displayName};
};

TEST_F(EndToEnd, ChipReadShowsSpeaksAndMarks) {
  // ";" and ten digits; the chip code is the first eight reversed: 87654321.
  const QStringList asNew = {"gulas", "1_v",   "kus_v", "svickova", "2_v",
                             "kusy",  "kolac", "3",     "kusy"};
  // Each item is marked before it is spoken: the announcement is over when the last clip is.
  QByteArray shown = readChip(";1234567890", [&] { return heard() == asNew; });
  const QByteArray soup = "Gulasova polevka 1ks", beef = "Svickova         2ks",
                   cake = "Kolac            3ks";
  const QByteArray items =
      "\x0c" + Line(1, soup) + Line(1, beef) + Line(2, soup) + Line(1, cake) + Line(2, beef);
  // The idle refresh of the counts may clear the display after it.
  EXPECT_TRUE(shown.contains(items)) << shown.toHex().toStdString();
  EXPECT_EQ(heard(), asNew);
  EXPECT_EQ(orderMark(9001), "1 1 10");
  EXPECT_EQ(orderMark(9002), "2 1 10");
  EXPECT_EQ(world.value("select concat(vyd, ' ', id_vyd) from poh where id = 9001"), "1 10");

  // The same chip again (after the repeat window): everything was handed out before, and
  // is not marked again.
  QThread::msleep(4000); // the window runs from the end, after the last clip and its pause
  capture.clear();
  world.exec("update poh set id_vyd = null where id = 9001");
  const QStringList asHandedOut = {"jizvydano", "gulas",     "jizvydano",
                                   "svickova",  "jizvydano", "kolac"};
  shown = readChip(";1234567890", [&] { return heard() == asHandedOut; });
  EXPECT_TRUE(shown.contains("\x0c" + Line(1, "VYD Gulasova pol 1ks") +
                             Line(1, "VYD Svickova     2ks") + Line(2, "VYD Gulasova pol 1ks") +
                             Line(1, "VYD Kolac        3ks") + Line(2, "VYD Svickova     2ks")))
      << shown.toHex().toStdString();
  EXPECT_EQ(heard(), asHandedOut);
  EXPECT_EQ(world.value("select id_vyd is null from poh where id = 9001"), "1");
  EXPECT_EQ(program.state(), QProcess::Running);
}

} // namespace

namespace {

// A program folder with the test database and display, for runs without windows.
QString HeadlessHome(const QTemporaryDir &home, const QString &dataSource) {
  QFile ini(home.filePath("Hlasatel.ini"));
  if (ini.open(QIODevice::WriteOnly))
    ini.write(("[Setup]\r\nFormat=#ident# - - #pocet# $ks\r\nVydFormat=jizvydano - #ident#\r\n"
               "UseDisp=1\r\nDataSource=" +
               dataSource + "\r\nDispCom=" + RequiredEnv("HLASATEL_PTY_A") + "\r\n")
                  .toLocal8Bit());
  return home.path();
}

QProcessEnvironment WithoutDisplay(const SoundCapture &capture) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("QT_QPA_PLATFORM");
  env.insert("ALSA_CONFIG_PATH", capture.alsaConfigPath());
  return env;
}

TEST(Headless, CodesOnStandardInputAreAnnounced) {
  SoundCapture capture;
  CanteenWorld world;
  PtyPeer display{RequiredEnv("HLASATEL_PTY_B")};
  QTemporaryDir home;
  QProcess program;
  program.setProcessEnvironment(WithoutDisplay(capture));
  program.start(HLASATEL_BINARY,
                {"--headless", "--home", HeadlessHome(home, RequiredEnv("HLASATEL_DB_DSN"))});
  ASSERT_TRUE(program.waitForStarted(10000));
  program.write((CanteenWorld::chipB + "\n").toLocal8Bit());
  ASSERT_TRUE(program.waitForBytesWritten(5000)); // no event loop here to send it
  const auto heard = [&] {
    return CanteenWorld::IdentsOf(
        DetectTones(SplitWavStreams(capture.received()), CanteenWorld::ToneFrequencies()));
  };
  // The item is marked before it is spoken: the announcement is over when its last clip is.
  EXPECT_TRUE(PollUntil([&] { return heard() == QStringList({"gulas", "1_v", "kus"}); }, 30000));
  EXPECT_EQ(world.value("select VydanoKusu from tobjednavky where objednavka_id = 9003"), "1");
  EXPECT_TRUE(display.readQuiet(300).contains("Gulasova polevka 1ks"));
  program.closeWriteChannel(); // the end of input leaves the counter running
  EXPECT_FALSE(program.waitForFinished(500));
  program.terminate();
  program.waitForFinished(5000);
}

TEST(Headless, ErrorsGoToStandardErrorAndTheLog) {
  SoundCapture capture;
  QTemporaryDir home;
  QProcess program;
  program.setProcessEnvironment(WithoutDisplay(capture));
  program.start(HLASATEL_BINARY,
                {"--headless", "--home", HeadlessHome(home, "no_such_data_source")});
  ASSERT_TRUE(program.waitForStarted(10000));
  QByteArray err;
  EXPECT_TRUE(PollUntil(
      [&] {
        program.waitForReadyRead(50);
        err += program.readAllStandardError();
        return err.contains("CHYBA");
      },
      20000))
      << err.toStdString();
  EXPECT_TRUE(QFile::exists(home.filePath("LOGS/qVoice.log")));
  QFile log(home.filePath("LOGS/hlasatel.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("CHYBA"));
  EXPECT_EQ(program.state(), QProcess::Running);
  program.terminate();
  program.waitForFinished(5000);
}

TEST(CommandLine, HelpVersionAndMistakes) {
  const struct {
    QStringList args;
    int exitCode;
    const char *text;
  } cases[] = {{{"--help"}, 0, "--headless"},
               {{"--version"}, 0, "hlasatel "},
               {{"--bogus"}, 2, "bogus"},
               {{"extra"}, 2, "extra"}};
  for (const auto &c : cases) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY"); // none of these may need a display
    program.setProcessEnvironment(env);
    program.start(HLASATEL_BINARY, c.args);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), c.exitCode) << c.args.join(' ').toStdString();
    EXPECT_TRUE((program.readAllStandardOutput() + program.readAllStandardError()).contains(c.text))
        << c.args.join(' ').toStdString();
  }
}

// The database check with the real program on the test database: its report is what the
// check finds, its exit code says whether an index is missing or the database is away, and
// the database keeps the indexes it had.
TEST(CommandLine, CheckDatabaseReportsTheMissingIndexesAndChangesNothing) {
  const QString dsn = RequiredEnv("HLASATEL_DB_DSN");
  CanteenWorld world;
  const auto indexCount = [&] {
    return world.value("select count(*) from information_schema.statistics where "
                       "table_schema = database()");
  };
  OdbcConnection connection(QStringLiteral("DSN=") + dsn);
  const IndexReport expected = CheckDatabaseIndexes(connection);
  const QString before = indexCount();
  const struct {
    QString dataSource;
    int exitCode;
    QString out;
  } cases[] = {
      {dsn, expected.missing.empty() ? 0 : 1, expected.text},
      {"no_such_data_source", 2, ""},
      {"", 2, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.dataSource.toStdString());
    QTemporaryDir home;
    QFile ini(home.filePath("Hlasatel.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Setup]\r\nDataSource=" + c.dataSource + "\r\n").toUtf8());
    ini.close();
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY"); // a check needs no display
    program.setProcessEnvironment(env);
    program.start(HLASATEL_BINARY, {"--check-database", "--home", home.path()});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), c.exitCode);
    EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()), c.out);
    if (c.exitCode == 2) {
      EXPECT_FALSE(program.readAllStandardError().isEmpty());
    }
  }
  EXPECT_EQ(indexCount(), before);
}

} // namespace
