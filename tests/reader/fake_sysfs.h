#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// One input device's entry as the kernel shows it in /sys/class/input/eventN/device/, for
// a machine (like CI) that has no input devices of its own.
inline void FakeSysfsEntry(const QString &sysClass, const QString &event, const QString &name,
                           const QString &vendorProduct, const QString &keyBitmap,
                           const QString &phys = QString()) {
  const QString device = sysClass + u'/' + event + QStringLiteral("/device/");
  QDir().mkpath(device + QStringLiteral("id"));
  QDir().mkpath(device + QStringLiteral("capabilities"));
  const auto write = [&](const QString &file, const QString &text) {
    QFile out(device + file);
    out.open(QIODevice::WriteOnly);
    out.write((text + u'\n').toUtf8());
  };
  write(QStringLiteral("name"), name);
  write(QStringLiteral("phys"), phys);
  write(QStringLiteral("id/vendor"), vendorProduct.section(u':', 0, 0));
  write(QStringLiteral("id/product"), vendorProduct.section(u':', 1, 1));
  write(QStringLiteral("capabilities/key"), keyBitmap);
}

// Key bitmaps as sysfs prints them (hex words, the highest first).
// A full keyboard: Esc, the digit row, letters, Enter and more in the lowest word.
inline const QString kKeyboardKeys =
    QStringLiteral("1000000000007 ff9f207ac14057ff febeffdfffefffff fffffffffffffffe");
// A reader that types digits on the keypad and KP Enter (KEY_KP1 79, KEY_KP0 82, KEY_KPENTER 96).
inline const QString kKeypadReaderKeys = QStringLiteral("100048000 0");
// A mouse: BTN_LEFT and its neighbours (272..276).
inline const QString kMouseKeys = QStringLiteral("1f0000 0 0 0 0");
