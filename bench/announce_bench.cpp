// Code to sound with a customer display at 9600 bit/s: the announcement of the data module
// (Tdat::Announce) on the database of scripts/bench.sh, its display behind a line that sends
// 960 bytes a second (as a real display's serial line; a bare pseudo-terminal takes bytes at
// once), and the sound device that plays in real time. Runs the same codes with the bare
// pseudo-terminal for reference, alternating. Prints one JSON object: milliseconds from the
// code to the first display byte and to the sound device's start, by display.
//   bench_announce HOME SOUND-LOG CODE...   (HOME holds the Hlasatel.ini to run with)
#include "app/udata.h"
#include "data/message_box.h"
#include "data/text_utils.h"
#include "tests/display/paced_line.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A pseudo-terminal for the display; a thread time-stamps every arrival.
class DisplayPeer {
public:
  DisplayPeer() {
    termios raw{};
    cfmakeraw(&raw);
    openpty(&master_, &slave_, name_, &raw, nullptr);
    reader_ = std::thread([this] {
      char buffer[4096];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 100) > 0 && read(master_, buffer, sizeof buffer) > 0) {
          std::lock_guard<std::mutex> lock(lock_);
          arrivals_.push_back(NowNs());
        }
      }
    });
  }
  ~DisplayPeer() {
    stop_ = true;
    reader_.join();
    close(master_);
    close(slave_);
  }
  QString path() const { return QString::fromLocal8Bit(name_); }
  int64_t firstAfter(int64_t t0) {
    std::lock_guard<std::mutex> lock(lock_);
    for (int64_t t : arrivals_)
      if (t >= t0)
        return t;
    return -1;
  }

private:
  int master_ = -1, slave_ = -1;
  char name_[128] = {};
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<int64_t> arrivals_;
  std::thread reader_;
};

// The first playback start after t0 in the paced device's log, -1 when none.
int64_t FirstSoundAfter(const QString &log, int64_t t0) {
  QFile file(log);
  if (!file.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : file.readAll().split('\n')) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() >= 2 && parts[0] == "start" && parts[1].toLongLong() >= t0)
      return parts[1].toLongLong();
  }
  return -1;
}

// The meals of the code not handed out yet, so that every run says the same phrase.
void ResetMarks(const QString &code) {
  QProcess mariadb;
  mariadb.start("mariadb", {"--no-defaults", "-S", qEnvironmentVariable("HLASATEL_DB_SOCKET"),
                            "-uroot", qEnvironmentVariable("HLASATEL_DB_NAME"), "-e",
                            "update tobjednavky tobj join tstravnici ts on tobj.stravnik_id = "
                            "ts.stravnik_id join tcipy tc on ts.cip_id = tc.cip_id set "
                            "tobj.VydanoKusu = 0 where tc.cipkod = '" +
                                code + "' and tobj.datum = curdate()"});
  mariadb.waitForFinished(30000);
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen"); // no windows are shown
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_announce HOME SOUND-LOG CODE...\n");
    return 2;
  }
  SetProgramFolder(QString::fromLocal8Bit(argv[1]));
  const QString soundLog = QString::fromLocal8Bit(argv[2]);
  StderrMessageBoxes boxes;
  SetMessageBoxes(&boxes);
  DisplayPeer paced, bare;
  Tdat dat;
  struct Case {
    const char *name;
    DisplayPeer *peer;
    SerialDeviceFactory factory;
  };
  const Case cases[] = {{"paced_9600", &paced, [] { return CreatePacedLine(960); }},
                        {"bare_pty", &bare, {}}};
  std::printf("{");
  for (const Case &c : cases) {
    dat.displ.UseDeviceFactory(c.factory);
    dat.displ.SetPort(c.peer->path());
    std::printf("%s\"%s\": {\"display\": [", &c == cases ? "" : ", ", c.name);
    QList<double> sound;
    for (int i = 3; i < argc; ++i) {
      const QString code = QString::fromLocal8Bit(argv[i]);
      ResetMarks(code);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const int64_t t0 = NowNs();
      dat.Announce(code);
      const int64_t shown = c.peer->firstAfter(t0), heard = FirstSoundAfter(soundLog, t0);
      std::printf("%s%.2f", i > 3 ? ", " : "", shown < 0 ? -1.0 : double(shown - t0) / 1e6);
      sound << (heard < 0 ? -1.0 : double(heard - t0) / 1e6);
    }
    std::printf("], \"sound\": [");
    for (int i = 0; i < sound.size(); ++i)
      std::printf("%s%.2f", i ? ", " : "", sound[i]);
    std::printf("]}");
  }
  std::printf("}\n");
  return 0;
}
