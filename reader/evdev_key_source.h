#pragma once

#include "reader/key_source.h"

#include <QString>
#include <atomic>
#include <functional>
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

// The device requests a reader grab makes, apart so that tests can answer them for a device
// they cannot have here.
struct EvdevGrabCalls {
  // True when no key of the device is down; false with notInputDevice set when the file has
  // no key state (a recorded stream).
  std::function<bool(int fd, bool *notInputDevice)> keysReleased;
  // Takes the device for this program alone: 0, or the errno why not.
  std::function<int(int fd)> grab;
  // Gives it back.
  std::function<void(int fd)> release;
};
// EVIOCGKEY and EVIOCGRAB on the device.
EvdevGrabCalls SystemGrabCalls();

// Key presses of every keyboard-like input device in a folder (/dev/input/event*): devices
// that appear later are picked up, devices that fail are dropped. A FIFO in the folder is
// taken as a recorded key stream.
//
// With a reader device named (ReaderDevice: a path, by-id link, name or vendor:product, as
// ListInputDevices shows them in sysClass), only that device is read, and it is grabbed
// (EVIOCGRAB) so that its keys reach no other program: once none of its keys is down, so no
// key stays pressed for the others. It is released on stop and taken again when re-plugged;
// while it is missing the source waits for it. While another program holds it (EBUSY) none of
// its keys arrive here; the grab is tried again at every rescan.
class EvdevKeySource : public KeySource {
public:
  explicit EvdevKeySource(QString folder = QStringLiteral("/dev/input"), int rescanMs = 500,
                          QString readerDevice = QString(),
                          QString sysClass = QStringLiteral("/sys/class/input"),
                          EvdevGrabCalls grabCalls = SystemGrabCalls());
  ~EvdevKeySource() override;

  QString name() const override { return QStringLiteral("evdev"); }
  QString reads() const override;
  bool exclusive() const override;
  // Needs at least one readable keyboard now, unless a reader device is named.
  bool start(KeyPressed onKey, Stopped onStopped, QString *whyNot) override;
  void stop() override;

  // Paths of the devices being read now.
  std::vector<QString> devices() const;

private:
  struct Device {
    int fd = -1;
    EvdevStream stream;
    bool grabbed = false;
    bool ungrabbable = false;   // tried and refused: read it as it is
    bool heldElsewhere = false; // another program holds it: tried again at each rescan
  };
  // Identity of a file that could not be used, so it is tried again only once it changes.
  struct Refused {
    unsigned long inode = 0;
    long long ctime = 0; // in ns: a re-plugged node may get the freed inode number again
  };
  void rescan();
  QStringList candidates();
  void grabWhenReleased(const QString &path, Device &device);
  void run();
  void drop(const QString &path);

  QString folder;
  int rescanMs;
  QString readerDevice;
  QString sysClass;
  EvdevGrabCalls grabCalls;
  bool readerMissingSaid = false;
  std::map<QString, Device> open;
  std::map<QString, Refused> refused;
  mutable std::mutex mutex; // guards the device list for devices()
  int wakeFds[2] = {-1, -1};
  std::thread thread;
  KeyPressed onKey;
};
