#pragma once

#include "reader/key_source.h"

#include <QString>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Turns the input_event records read from one file descriptor into key presses. Works on any
// descriptor (an input device, a pipe); keeps a partial record for the next read.
class EvdevStream {
public:
  enum class Result { More, Closed, Failed };
  // Reads what is there now and reports every key press; Closed at end of file, Failed on a
  // read error (a device that was unplugged).
  Result readFrom(int fd, const KeySource::KeyPressed &onKey);

private:
  std::vector<char> pending;
};

// Key presses of every keyboard-like input device in a folder (/dev/input/event*): devices
// that appear later are picked up, devices that fail are dropped. A FIFO in the folder is
// taken as a recorded key stream.
class EvdevKeySource : public KeySource {
public:
  explicit EvdevKeySource(QString folder = QStringLiteral("/dev/input"), int rescanMs = 500);
  ~EvdevKeySource() override;

  QString name() const override { return QStringLiteral("evdev"); }
  QString reads() const override;
  // Needs at least one readable keyboard now.
  bool start(KeyPressed onKey, Stopped onStopped, QString *whyNot) override;
  void stop() override;

  // Paths of the devices being read now.
  std::vector<QString> devices() const;

private:
  struct Device {
    int fd = -1;
    EvdevStream stream;
  };
  // Identity of a file that could not be used, so it is tried again only once it changes.
  struct Refused {
    unsigned long inode = 0;
    long ctime = 0;
  };
  void rescan();
  void run();
  void drop(const QString &path);

  QString folder;
  int rescanMs;
  std::map<QString, Device> open;
  std::map<QString, Refused> refused;
  mutable std::mutex mutex; // guards the device list for devices()
  int wakeFds[2] = {-1, -1};
  std::thread thread;
  KeyPressed onKey;
};
