/*
 * Lists evdev devices from sysfs and the device folder, and answers questions about one device.
 * ListInputDevices reads each event entry's name, phys, ids and key capabilities, checks whether
 * its node may be read, attaches the by-id and by-path links pointing at it and sorts by path.
 * NamesDevice matches a ReaderDevice setting against one listed device. ParseKeyBitmap, TestBit
 * and HasKeyboardKeys turn a sysfs key bitmap into a keyboard test, and AllKeysReleased checks an
 * EVIOCGKEY state.
 */
#include "reader/input_devices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <linux/input-event-codes.h>
#include <unistd.h>

namespace {

// Bits per bitmap word, the width of the unsigned long words the kernel's bitmaps use: 64 on a
// 64-bit build.
constexpr unsigned kBits = sizeof(unsigned long) * 8;

QString ReadLine(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return QString();
  return QString::fromUtf8(file.readLine()).trimmed();
}

bool TestBit(const std::vector<unsigned long> &bits, unsigned bit) {
  // A bit beyond the parsed words counts as unset. With 64-bit words, KEY_ENTER (28) is word 0 bit
  // 28 and KEY_KPENTER (96) is word 1 bit 32.
  return bit / kBits < bits.size() && (bits[bit / kBits] & (1UL << (bit % kBits)));
}

// The by-id and by-path links of devFolder, by the node they point at.
std::vector<std::pair<QString, QString>> Links(const QString &devFolder) {
  std::vector<std::pair<QString, QString>> links;
  for (const char *sub : {"by-id", "by-path"}) {
    const QDir dir(devFolder + u'/' + QLatin1String(sub));
    for (const QFileInfo &link : dir.entryInfoList(QDir::System | QDir::Files))
      if (link.isSymLink())
        links.emplace_back(QFileInfo(link.symLinkTarget()).absoluteFilePath(),
                           link.absoluteFilePath());
  }
  return links;
}

} // namespace

std::vector<InputDevice> ListInputDevices(const QString &sysClass, const QString &devFolder) {
  const auto links = Links(devFolder);
  std::vector<InputDevice> devices;
  const QStringList names = QDir(sysClass).entryList(
      {QStringLiteral("event*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
  for (const QString &name : names) {
    const QString info = sysClass + u'/' + name + QStringLiteral("/device/");
    InputDevice device;
    device.path = QFileInfo(devFolder + u'/' + name).absoluteFilePath();
    device.name = ReadLine(info + QStringLiteral("name"));
    device.phys = ReadLine(info + QStringLiteral("phys"));
    // sysfs gives the ids in hex; a file that cannot be read gives 0.
    device.vendor = uint16_t(ReadLine(info + QStringLiteral("id/vendor")).toUInt(nullptr, 16));
    device.product = uint16_t(ReadLine(info + QStringLiteral("id/product")).toUInt(nullptr, 16));
    device.keyboard =
        HasKeyboardKeys(ParseKeyBitmap(ReadLine(info + QStringLiteral("capabilities/key"))));
    // access checks against the real user id; a missing node counts as not readable.
    device.readable = access(device.path.toLocal8Bit().constData(), R_OK) == 0;
    for (const auto &[target, link] : links)
      if (target == device.path)
        device.links << link;
    device.links.sort();
    devices.push_back(device);
  }
  std::sort(devices.begin(), devices.end(),
            [](const InputDevice &a, const InputDevice &b) { return a.path < b.path; });
  return devices;
}

bool NamesDevice(const QString &setting, const InputDevice &device) {
  const QString wanted = setting.trimmed();
  if (wanted.isEmpty())
    return false;
  if (wanted.startsWith(u'/'))
    return wanted == device.path || device.links.contains(wanted);
  const QStringList ids = wanted.split(u':');
  // Only four hex digits on each side count as ids, so a name with one colon still falls through
  // to the name comparison.
  if (ids.size() == 2) {
    bool vendorOk = false, productOk = false;
    const uint vendor = ids[0].toUInt(&vendorOk, 16);
    const uint product = ids[1].toUInt(&productOk, 16);
    if (vendorOk && productOk && ids[0].size() == 4 && ids[1].size() == 4)
      return vendor == device.vendor && product == device.product;
  }
  return wanted.compare(device.name, Qt::CaseInsensitive) == 0;
}

QString DescribeInputDevice(const InputDevice &device) {
  QString text = QStringLiteral("%1  \"%2\"  %3:%4  %5  %6\n")
                     .arg(device.path, device.name)
                     .arg(device.vendor, 4, 16, QLatin1Char('0'))
                     .arg(device.product, 4, 16, QLatin1Char('0'))
                     .arg(device.phys.isEmpty() ? QStringLiteral("-") : device.phys,
                          device.readable ? QStringLiteral("readable")
                                          : QStringLiteral("not readable by this user"));
  for (const QString &link : device.links)
    text += QStringLiteral("    %1\n").arg(link);
  return text;
}

std::vector<unsigned long> ParseKeyBitmap(const QString &text) {
  std::vector<unsigned long> words;
  const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
  // sysfs lists the highest word first, so the words are reversed: "10 3" gives {0x3, 0x10}.
  for (auto it = parts.crbegin(); it != parts.crend(); ++it)
    words.push_back(it->toULong(nullptr, 16));
  return words;
}

bool HasKeyboardKeys(const std::vector<unsigned long> &keys) {
  const bool digits = (TestBit(keys, KEY_1) && TestBit(keys, KEY_0)) ||
                      (TestBit(keys, KEY_KP1) && TestBit(keys, KEY_KP0));
  return digits && (TestBit(keys, KEY_ENTER) || TestBit(keys, KEY_KPENTER));
}

bool AllKeysReleased(const std::vector<unsigned long> &state) {
  // An empty state, where no word was read, counts as released.
  return std::all_of(state.begin(), state.end(), [](unsigned long word) { return word == 0; });
}
