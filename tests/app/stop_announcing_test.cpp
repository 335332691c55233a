// A stop signal while a chip is being announced: the announcement ends first when it can, and
// a sound device that never takes the clip does not keep the program past 3 s.
#include "canteen_world.h"
#include "common/test_support.h"
#include "program_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// An ALSA default device that plays into a FIFO nobody reads until drain(): opening the
// device blocks the announcement on its first clip.
class StalledSound {
public:
  StalledSound() {
    EXPECT_EQ(mkfifo(fifo().toLocal8Bit().constData(), 0600), 0);
    QFile conf(dir_.filePath("asoundrc"));
    EXPECT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("pcm.!default {\n type file\n slave.pcm { type null }\n file \"%1\"\n"
                              " format \"wav\"\n}\n")
                   .arg(fifo())
                   .toUtf8());
  }
  ~StalledSound() {
    stop_ = true;
    if (reader_.joinable())
      reader_.join();
  }
  QString alsaConfigPath() const {
    return QStringLiteral("/usr/share/alsa/alsa.conf:") + dir_.filePath("asoundrc");
  }
  void drain() {
    reader_ = std::thread([this] {
      const int fd = ::open(fifo().toLocal8Bit().constData(), O_RDWR | O_NONBLOCK);
      char buffer[65536];
      while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) [[maybe_unused]]
          const auto n = ::read(fd, buffer, sizeof buffer);
      }
      ::close(fd);
    });
  }

private:
  QString fifo() const { return dir_.filePath("playback.wav"); }
  QTemporaryDir dir_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

TEST(StopWhileAnnouncing, EndsWithStatusZeroWithin3sAfterTheAnnouncementOrAtTheDeadline) {
  const struct {
    const char *name;
    QString chip;
    bool soundComesBack; // the device takes the clips soon after the signal
    const char *orders;  // the chip's orders, the first one marked before its first clip
    const char *marksAfter;
  } cases[] = {
      {"the announcement ends", CanteenWorld::chipB, true, "(9003)", "1"},
      {"the sound device never answers", CanteenWorld::chipA, false, "(9001, 9002)", "1,0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    CanteenWorld world;
    QTemporaryDir home;
    QFile ini(home.filePath("Hlasatel.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Setup]\r\nFormat=#ident# - - #pocet# $ks\r\nUseDisp=0\r\nDataSource=" +
               RequiredEnv("HLASATEL_DB_DSN") + "\r\n")
                  .toLocal8Bit());
    ini.close();
    const QByteArray iniBytes = [&] {
      QFile f(ini.fileName());
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    StalledSound sound;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ALSA_CONFIG_PATH", sound.alsaConfigPath());
    ProgramProcess program({"--headless", "--home", home.path()}, env);
    const auto marks = [&] {
      return world.value("select group_concat(VydanoKusu order by objednavka_id) from "
                         "tobjednavky where objednavka_id in " +
                         QString::fromLatin1(c.orders));
    };
    program.write((c.chip + "\n").toLocal8Bit());
    // The first item is marked before it is spoken; then the first clip waits for the device.
    ASSERT_TRUE(PollUntil([&] { return marks().startsWith("1"); }, 20000))
        << program.standardError().toStdString();
    QThread::msleep(300);

    ASSERT_TRUE(program.signal(SIGTERM));
    if (c.soundComesBack) {
      QThread::msleep(300);
      sound.drain();
    }
    const int ms = program.msUntilFinished(6000);
    EXPECT_GE(ms, 0) << "still running";
    EXPECT_LT(ms, 3000);
    EXPECT_TRUE(program.exitedNormally());
    EXPECT_EQ(program.exitCode(), 0) << program.standardError().toStdString();
    EXPECT_EQ(marks(), c.marksAfter);
    QFile after(ini.fileName());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), iniBytes);
  }
}

} // namespace
