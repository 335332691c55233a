#include "reader/hook_kb.h"
#include "reader/key_message_filter.h"
#include "reader/tcp_klavesnice.h"
#include "reader_test_support.h"
#include "x11_test_keyboard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Hlasatel's window with a text editor, its reader switched on as the main window does, and a
// second X client that types through XTEST.
class OwnWindow : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != u"xcb")
      GTEST_SKIP() << "needs the xvfb service";
    ASSERT_TRUE(keyboard.ok());
    klav.setConfCtecka(kMainWindowConf);
    klav.OnPrecteno = [this](TZaznam &z) {
      reads << QStringLiteral("%1:%2").arg(int(z.Typ)).arg(z.KodObraceny);
    };
    filter = InstallKeyMessageFilter(&klav);
    HookKB();
    edit.resize(300, 200);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  }
  void TearDown() override { SetKeyboardLayout(QStringLiteral("us")); }

  void focusHlasatel() {
    // Through the other client: Qt's own request carries an older time stamp than that
    // client's focus change, and the server ignores it.
    keyboard.focus(edit.winId());
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return QGuiApplication::focusWindow() == edit.windowHandle(); }));
  }
  void focusOtherProgram() {
    keyboard.focusOwnWindow();
    ASSERT_TRUE(ProcessEventsUntil([&] { return QGuiApplication::focusWindow() == nullptr; }));
  }
  // Types, waits for the last key to be handled, then a little longer so that a key counted
  // twice would show.
  void type(const QString &keys, const std::function<bool()> &done) {
    keyboard.tap(keycode::Of(keys));
    EXPECT_TRUE(ProcessEventsUntil(done));
    QTest::qWait(200);
  }

  X11TestKeyboard keyboard;
  TcpKlavesnice klav;
  std::unique_ptr<QObject> filter;
  QStringList reads;
  QPlainTextEdit edit;
};

TEST_F(OwnWindow, ChipTypedHereGivesOneReadAndItsEnterTypesNothing) {
  for (const char *layout : {"us", "cz"}) {
    SCOPED_TRACE(layout);
    ASSERT_TRUE(SetKeyboardLayout(QString::fromLatin1(layout)));
    reads.clear();
    edit.clear();
    focusHlasatel();
    // The Enter right after the read is swallowed; the second one makes a new line.
    type(QStringLiteral(";1234567890\r\r"), [&] { return edit.toPlainText().contains(u'\n'); });
    EXPECT_EQ(reads, QStringList{QStringLiteral("0:0987654321")});
    const QString text = edit.toPlainText();
    EXPECT_EQ(text.size(), 12) << text.toStdString();
    EXPECT_EQ(text.count(u'\n'), 1) << text.toStdString();
    if (QLatin1String(layout) == u"us") {
      EXPECT_EQ(text, QStringLiteral(";1234567890\n"));
    }
  }
}

TEST_F(OwnWindow, ChipTypedIntoAnotherProgramGivesOneRead) {
  edit.setPlainText(QStringLiteral("untouched"));
  focusOtherProgram();
  type(QStringLiteral(";1234567890 \r"), [&] { return !reads.isEmpty(); });
  EXPECT_EQ(reads, QStringList{QStringLiteral("0:0987654321")});
  EXPECT_EQ(edit.toPlainText(), QStringLiteral("untouched"));

  // Back in Hlasatel, its own keys are read again, once.
  reads.clear();
  focusHlasatel();
  type(QStringLiteral(";5555566666"), [&] { return !reads.isEmpty(); });
  EXPECT_EQ(reads, QStringList{QStringLiteral("0:6666655555")});
}

// A key pressed in Hlasatel and released after the keys moved elsewhere (a window switch, or
// the pointer leaving the window on a server without a window manager) leaves no key held for
// the decoder: a chip typed elsewhere is still read.
TEST_F(OwnWindow, KeyReleasedElsewhereDoesNotBlockTheHook) {
  const std::pair<const char *, std::function<void()>> moves[] = {
      {"window switch", [&] { focusOtherProgram(); }},
      {"pointer leaves the window", [&] {
         const QPoint outside = edit.frameGeometry().bottomRight() + QPoint(50, 50);
         keyboard.movePointer(outside.x(), outside.y());
       }}};
  for (const auto &[how, moveAway] : moves) {
    SCOPED_TRACE(how);
    reads.clear();
    edit.clear();
    if (QLatin1String(how) == u"window switch") {
      focusHlasatel();
    } else {
      keyboard.focusPointerRoot();
      keyboard.movePointer(edit.frameGeometry().center().x(), edit.frameGeometry().center().y());
    }
    keyboard.press(keycode::A);
    ASSERT_TRUE(ProcessEventsUntil([&] { return edit.toPlainText().size() == 1; }));
    moveAway();
    keyboard.release(keycode::A);
    QTest::qWait(200); // a chip does not follow a key held in Hlasatel within milliseconds
    type(QStringLiteral(";1234567890"), [&] { return !reads.isEmpty(); });
    EXPECT_EQ(reads, QStringList{QStringLiteral("0:0987654321")});
  }
}

// A bare X server without a window manager (a kiosk): the focus follows the pointer
// (PointerRoot), so keys go to Hlasatel only while the pointer is over its window, whatever Qt
// takes for the active window. Either way each chip is read once.
TEST_F(OwnWindow, WithoutWindowManagerFocusFollowsThePointer) {
  focusHlasatel();
  keyboard.focusPointerRoot();
  const QRect frame = edit.frameGeometry();
  const struct {
    const char *where;
    QPoint pointer;
    bool typedHere;
  } cases[] = {{"pointer outside the window", frame.bottomRight() + QPoint(50, 50), false},
               {"pointer over the window", frame.center(), true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.where);
    keyboard.movePointer(c.pointer.x(), c.pointer.y());
    QTest::qWait(100);
    reads.clear();
    edit.clear();
    type(QStringLiteral(";1234567890\r"), [&] { return !reads.isEmpty(); });
    EXPECT_EQ(reads, QStringList{QStringLiteral("0:0987654321")});
    EXPECT_EQ(edit.toPlainText(), c.typedHere ? QStringLiteral(";1234567890") : QString());
  }
}

} // namespace
