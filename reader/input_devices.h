#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <vector>

// An evdev input device as `hlasatel --list-inputs` shows it, read from sysfs (which anyone
// may read) so that devices the user may not open are listed too.
struct InputDevice {
  QString path;      // /dev/input/event3
  QStringList links; // the /dev/input/by-id and by-path links that point at it
  QString name;      // the device's own name, e.g. "Sycreader RFID Technology Co., Ltd"
  uint16_t vendor = 0;
  uint16_t product = 0;
  QString phys; // where it is plugged in, e.g. "usb-0000:00:14.0-2/input0"
  bool keyboard = false;
  bool readable = false; // this user may open it
};

// The event devices of sysClass (/sys/class/input) with their nodes in devFolder
// (/dev/input), sorted by path.
std::vector<InputDevice>
ListInputDevices(const QString &sysClass = QStringLiteral("/sys/class/input"),
                 const QString &devFolder = QStringLiteral("/dev/input"));

// Whether a ReaderDevice setting names the device: a path (the node or one of its links),
// a vendor:product pair in hex ("ffff:0035") or the device's name (without regard to case).
bool NamesDevice(const QString &setting, const InputDevice &device);

// The device's lines for --list-inputs.
QString DescribeInputDevice(const InputDevice &device);

// A key bitmap of sysfs (capabilities/key: hex words separated by blanks, the highest first)
// as the words of EVIOCGBIT, the lowest first.
std::vector<unsigned long> ParseKeyBitmap(const QString &text);

// A device with digits (row or keypad) and an Enter key: keyboards and readers, down to a
// reader that has nothing else; mice, buttons and switches have neither.
bool HasKeyboardKeys(const std::vector<unsigned long> &keys);

// No key is down in the device's key state (EVIOCGKEY). Grabbing a device while a key is
// down leaves that key pressed for the programs that lose the device.
bool AllKeysReleased(const std::vector<unsigned long> &state);
