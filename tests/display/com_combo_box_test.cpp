/*
 * Tests TComComboBox, which lists serial ports read from a tty class folder and links to a
 * TComPort. FakeTtyClass builds that folder, and the fixture points the combo at it before
 * SetComProperty fills the items. The tests cover how selecting through SetComPort, SetText, the
 * Text property and keyboard picks does or does not reach the linked port's name, including when
 * AutoApply is turned off, when the port fails to open and when the port is destroyed.
 */
#include "common/test_support.h"
#include "display/com_combo_box.h"
#include "display/com_port.h"
#include "display/socat_pair.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A tty class folder with the given ports, each with a device link.
struct FakeTtyClass {
  explicit FakeTtyClass(const QStringList &ports) {
    QDir dir(root.path());
    for (const QString &port : ports) {
      dir.mkpath(port);
      // The device link only has to exist for a folder to count as a port, so it simply points
      // back at the root.
      QFile::link(root.path(), dir.filePath(port + "/device"));
    }
  }
  QTemporaryDir root;
};

struct ComboFixture : ::testing::Test {
  void SetUp() override {
    combo.TtyClassDir = tty.root.path();
    // The folder must be set before SetComProperty, because that call reads the port list from it.
    combo.SetComProperty(cpPort);
  }
  // Names no machine here has, so that picking one never opens real hardware.
  FakeTtyClass tty{{"ttyUSB91", "ttyS90", "ttyUSB90"}};
  TComComboBox combo;
};

QStringList Items(const QComboBox &combo) {
  QStringList items;
  for (int i = 0; i < combo.count(); ++i)
    items << combo.itemText(i);
  return items;
}

} // namespace

TEST_F(ComboFixture, ListsThePortsAndSelectsTheLinkedPortsName) {
  // The items come sorted, not in the order the folders were made.
  EXPECT_EQ(Items(combo), QStringList({"ttyS90", "ttyUSB90", "ttyUSB91"}));
  TComPort port;
  port.SetPort("ttyUSB90");
  combo.SetComPort(&port);
  EXPECT_EQ(combo.Text(), "ttyUSB90");

  TComPort unlisted;
  unlisted.SetPort("COM1"); // a Windows name kept in an old INI
  combo.SetComPort(&unlisted);
  // A port name the list lacks leaves nothing selected.
  EXPECT_EQ(combo.currentIndex(), -1);
}

TEST_F(ComboFixture, SettingTheTextSelectsWithoutAssigningThePort) {
  TComPort port;
  port.SetPort("ttyS90");
  combo.SetComPort(&port);
  combo.SetText("ttyUSB91");
  EXPECT_EQ(combo.Text(), "ttyUSB91");
  // An empty text is ignored, and the earlier selection stays.
  combo.SetText(""); // nothing to select
  EXPECT_EQ(combo.Text(), "ttyUSB91");
  combo.setProperty("Text", "ttyUSB90"); // as the settings bind it
  EXPECT_EQ(combo.Text(), "ttyUSB90");
  // A configured port the list lacks stays chosen, so that saving the settings keeps it.
  combo.SetText("/dev/serial/by-id/usb-display");
  EXPECT_EQ(combo.Text(), "/dev/serial/by-id/usb-display");
  // Setting the same unlisted name again does not add it a second time.
  combo.SetText("/dev/serial/by-id/usb-display");
  EXPECT_EQ(Items(combo),
            QStringList({"ttyS90", "ttyUSB90", "ttyUSB91", "/dev/serial/by-id/usb-display"}));
  EXPECT_EQ(port.Port(), "ttyS90");
}

TEST_F(ComboFixture, PickingAssignsThePortAtOnce) {
  TComPort port;
  port.SetPort("ttyS90");
  combo.SetComPort(&port);
  // Down moves from ttyS90 to the next item. With AutoApply on, the linked port takes that name at
  // once.
  QTest::keyClick(&combo, Qt::Key_Down);
  EXPECT_EQ(port.Port(), "ttyUSB90");

  combo.AutoApply = false;
  QTest::keyClick(&combo, Qt::Key_Down);
  EXPECT_EQ(port.Port(), "ttyUSB90");
  // With AutoApply off, only ApplySettings copies the selected item into the port.
  combo.ApplySettings();
  EXPECT_EQ(port.Port(), "ttyUSB91");
}

TEST_F(ComboFixture, PickingAPortThatCannotOpenShowsTheErrorAndKeepsTheName) {
  RecordingMessageBoxes boxes;
  SocatPair pair;
  ASSERT_TRUE(pair.start());
  TComPort port;
  port.SetPort(pair.programSide());
  // The port is opened first so that the pick tries to open the new device, and that attempt
  // fails.
  port.Open();
  combo.SetComPort(&port);
  QTest::keyClick(&combo, Qt::Key_Down); // ttyS90: no such device
  EXPECT_EQ(port.Port(), "ttyS90");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "COM Port Error: Unable to open com port on ttyS90");
  EXPECT_EQ(boxes.boxes[0].kind, mkError);
  EXPECT_FALSE(port.Connected());
}

TEST_F(ComboFixture, DestroyedPortIsUnlinkedAndTheFirstItemSelected) {
  auto port = std::make_unique<TComPort>();
  port->SetPort("ttyUSB91");
  combo.SetComPort(port.get());
  // The combo notices the destruction, drops its pointer and falls back to the first item.
  port.reset();
  EXPECT_EQ(combo.ComPort(), nullptr);
  EXPECT_EQ(combo.Text(), "ttyS90");
  QTest::keyClick(&combo, Qt::Key_Down); // no port to assign to
  EXPECT_EQ(combo.Text(), "ttyUSB90");
}

TEST(ComComboBox, UnreadablePortListRaisesKind23) {
  TComComboBox combo;
  combo.TtyClassDir = "/nonexistent/hlasatel/tty";
  try {
    combo.SetComProperty(cpPort);
    ADD_FAILURE() << "no error";
  } catch (const EComPort &e) {
    // Kind 23 is the same kind EnumComPorts raises for an unreadable port folder.
    EXPECT_EQ(e.ErrorKind(), 23);
  }
}
