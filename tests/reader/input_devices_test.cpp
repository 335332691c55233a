#include "fake_sysfs.h"
#include "qt_printers.h"
#include "reader/input_devices.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

namespace {

TEST(InputDevices, KeyboardsByTheirKeys) {
  const struct {
    const char *what;
    QString bitmap;
    bool keyboard;
  } cases[] = {
      {"full keyboard", kKeyboardKeys, true},
      {"reader: digit row and Enter", QStringLiteral("10000ffc"), true},
      {"reader: keypad digits and KP Enter", kKeypadReaderKeys, true},
      {"digits without Enter", QStringLiteral("ffc"), false},
      {"mouse", kMouseKeys, false},
      {"no keys", QString(), false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(HasKeyboardKeys(ParseKeyBitmap(c.bitmap)), c.keyboard) << c.what;
}

TEST(InputDevices, GrabsOnlyWhenNoKeyIsDown) {
  const unsigned long enterDown = 1UL << KEY_ENTER;
  const struct {
    std::vector<unsigned long> state;
    bool released;
  } cases[] = {
      {{}, true},
      {{0, 0, 0}, true},
      {{enterDown, 0, 0}, false},
      {{0, 0, 1}, false}, // a key far up the table
  };
  for (const auto &c : cases)
    EXPECT_EQ(AllKeysReleased(c.state), c.released);
}

TEST(InputDevices, WhatAReaderDeviceSettingNames) {
  InputDevice reader;
  reader.path = QStringLiteral("/dev/input/event5");
  reader.links = QStringList{QStringLiteral("/dev/input/by-id/usb-Sycreader_RFID-event-kbd")};
  reader.name = QStringLiteral("Sycreader RFID Technology");
  reader.vendor = 0xffff;
  reader.product = 0x0035;
  const struct {
    QString setting;
    bool names;
  } cases[] = {
      {QStringLiteral("/dev/input/event5"), true},
      {QStringLiteral("/dev/input/by-id/usb-Sycreader_RFID-event-kbd"), true},
      {QStringLiteral("  /dev/input/event5 "), true},
      {QStringLiteral("/dev/input/event6"), false},
      {QStringLiteral("Sycreader RFID Technology"), true},
      {QStringLiteral("sycreader rfid technology"), true},
      {QStringLiteral("Sycreader"), false},
      {QStringLiteral("ffff:0035"), true},
      {QStringLiteral("FFFF:0035"), true},
      {QStringLiteral("ffff:0036"), false},
      {QString(), false},
      {QStringLiteral("   "), false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(NamesDevice(c.setting, reader), c.names) << c.setting.toStdString();
}

TEST(InputDevices, ListsFromSysfsWithLinksAndAccess) {
  QTemporaryDir root;
  const QString sys = root.path() + QStringLiteral("/sys"),
                dev = root.path() + QStringLiteral("/dev");
  FakeSysfsEntry(sys, QStringLiteral("event3"), QStringLiteral("AT Translated Set 2 keyboard"),
                 QStringLiteral("0001:0001"), kKeyboardKeys,
                 QStringLiteral("isa0060/serio0/input0"));
  FakeSysfsEntry(sys, QStringLiteral("event5"), QStringLiteral("Sycreader RFID Technology"),
                 QStringLiteral("ffff:0035"), kKeypadReaderKeys,
                 QStringLiteral("usb-0000:00:14.0-2/input0"));
  FakeSysfsEntry(sys, QStringLiteral("event4"), QStringLiteral("USB Optical Mouse"),
                 QStringLiteral("046d:c077"), kMouseKeys);
  QDir().mkpath(sys + QStringLiteral("/input5")); // the parent device, not an event node
  QDir().mkpath(dev + QStringLiteral("/by-id"));
  for (const char *node : {"event3", "event5"}) // event4's node is missing
    QFile(dev + u'/' + QLatin1String(node)).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QFile::link(QStringLiteral("../event5"),
                          dev + QStringLiteral("/by-id/usb-Sycreader_RFID-event-kbd")));

  const auto devices = ListInputDevices(sys, dev);
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].path, dev + QStringLiteral("/event3"));
  EXPECT_TRUE(devices[0].keyboard);
  EXPECT_TRUE(devices[0].links.isEmpty());
  EXPECT_FALSE(devices[1].keyboard); // the mouse
  EXPECT_FALSE(devices[1].readable);
  const InputDevice &reader = devices[2];
  EXPECT_EQ(reader.name, QStringLiteral("Sycreader RFID Technology"));
  EXPECT_EQ(reader.vendor, 0xffff);
  EXPECT_EQ(reader.product, 0x0035);
  EXPECT_EQ(reader.phys, QStringLiteral("usb-0000:00:14.0-2/input0"));
  EXPECT_TRUE(reader.keyboard);
  EXPECT_TRUE(reader.readable);
  EXPECT_EQ(reader.links, QStringList{dev + QStringLiteral("/by-id/usb-Sycreader_RFID-event-kbd")});
  EXPECT_EQ(DescribeInputDevice(reader),
            dev +
                QStringLiteral("/event5  \"Sycreader RFID Technology\"  ffff:0035  "
                               "usb-0000:00:14.0-2/input0  readable\n    ") +
                dev + QStringLiteral("/by-id/usb-Sycreader_RFID-event-kbd\n"));
}

} // namespace
