// Two serving terminals on one canteen database: two headless programs, each with its own
// program folder and its own sound, reading the same chip at the same moment.
#include "canteen_world.h"
#include "common/test_support.h"
#include "sound_capture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Starts `hlasatel --headless` in the folder, on the test database without a display, with
// the ALSA configuration given.
void StartTerminal(QProcess &program, const QTemporaryDir &home, const QString &alsaConfig) {
  QFile ini(home.filePath("Hlasatel.ini"));
  EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write(("[Setup]\r\nKusPol=0\r\nFormat=#ident# - - #pocet# $ks\r\n"
             "VydFormat=jizvydano - #ident#\r\nUseDisp=0\r\nTermid=0\r\nDispCom=" +
             home.filePath("no-display") + "\r\nDataSource=" + RequiredEnv("HLASATEL_DB_DSN") +
             "\r\n")
                .toLocal8Bit());
  ini.close();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ALSA_CONFIG_PATH", alsaConfig);
  program.setProcessEnvironment(env);
  program.start(HLASATEL_BINARY, {"--headless", "--home", home.path()});
  EXPECT_TRUE(program.waitForStarted(10000));
}

// One terminal: `hlasatel --headless` in its own folder, its sound played into its own FIFO.
class Terminal {
public:
  Terminal() {
    program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    StartTerminal(program_, home_, sound_.alsaConfigPath());
  }
  ~Terminal() {
    program_.terminate();
    if (!program_.waitForFinished(5000)) {
      program_.kill();
      program_.waitForFinished(5000);
    }
  }

  void read(const QString &code) {
    program_.write((code + "\n").toLocal8Bit());
    program_.waitForBytesWritten(1000);
  }
  QStringList heard() {
    return CanteenWorld::IdentsOf(
        DetectTones(SplitWavStreams(sound_.received()), CanteenWorld::ToneFrequencies()));
  }

private:
  QTemporaryDir home_;
  SoundCapture sound_;
  QProcess program_;
};

TEST(Terminals, OneChipAtTwoTerminalsAtOnceIsNewAtOneAndHandedOutAtTheOther) {
  CanteenWorld world;
  const auto connections = [&] {
    return world.value("select count(*) from information_schema.processlist").toInt();
  };
  const int before = connections();
  Terminal first, second;
  // Both programs are up once each holds its connection (the voice table is open).
  ASSERT_TRUE(PollUntil([&] { return connections() >= before + 2; }, 20000));
  QThread::msleep(300);

  first.read(CanteenWorld::chipA);
  second.read(CanteenWorld::chipA);

  const QStringList asNew = {"gulas", "1_v",   "kus_v", "svickova", "2_v",
                             "kusy",  "kolac", "3",     "kusy"};
  const QStringList asHandedOut = {"jizvydano", "gulas",     "jizvydano",
                                   "svickova",  "jizvydano", "kolac"};
  ASSERT_TRUE(PollUntil(
      [&] {
        return first.heard().size() + second.heard().size() >= asNew.size() + asHandedOut.size();
      },
      30000))
      << first.heard().join(' ').toStdString() << " / " << second.heard().join(' ').toStdString();
  QThread::msleep(500); // nothing more comes
  const QStringList a = first.heard(), b = second.heard();
  EXPECT_TRUE((a == asNew && b == asHandedOut) || (a == asHandedOut && b == asNew))
      << a.join(' ').toStdString() << " / " << b.join(' ').toStdString();
  EXPECT_EQ(world.value("select group_concat(VydanoKusu order by objednavka_id) from tobjednavky "
                        "where objednavka_id in (9001, 9002)"),
            "1,2");
  EXPECT_EQ(world.value("select vyd from poh where id = 9001"), "1");
}

TEST(Terminals, WithoutASoundDeviceAChipIsServedAndALSAPrintsNothing) {
  CanteenWorld world;
  QTemporaryDir home;
  QFile noSound(home.filePath("no-sound.conf")); // defines no device, not even "default"
  ASSERT_TRUE(noSound.open(QIODevice::WriteOnly));
  noSound.close();
  QProcess program;
  StartTerminal(program, home, noSound.fileName());
  program.write((CanteenWorld::chipB + "\n").toLocal8Bit());
  program.waitForBytesWritten(1000);
  EXPECT_TRUE(PollUntil(
      [&] {
        return world.value("select VydanoKusu from tobjednavky where objednavka_id = 9003") == "1";
      },
      20000));
  QThread::msleep(500); // the phrase's clips have been tried
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(5000));
  const QString errors = QString::fromUtf8(program.readAllStandardError());
  EXPECT_FALSE(errors.contains("ALSA")) << errors.toStdString();
  QFile log(home.filePath("LOGS/hlasatel.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString logged = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(logged.contains("ALSA: ")) << "kept beside the first sound failure";
}

} // namespace
