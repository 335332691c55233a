#include "common/test_support.h"
#include "reader/tcp_klavesnice.h"
#include "reader/x11_key_source.h"
#include "x11_test_keyboard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>

namespace {

// The keys a reader types and what the decoder's table makes of them.
struct Typed {
  std::vector<unsigned> keycodes;
  std::u16string characters; // of the decoder's keys
};

Typed EveryTableKey() {
  Typed t;
  for (int d = 0; d <= 9; ++d) {
    t.keycodes.push_back(keycode::Digit(d));
    t.characters.push_back(char16_t(u'0' + d));
    t.keycodes.push_back(keycode::Keypad(d));
    t.characters.push_back(char16_t(u'0' + d));
  }
  const std::pair<unsigned, char16_t> others[] = {{keycode::Semicolon, u';'},
                                                  {keycode::Return, u'\r'},
                                                  {keycode::CapsLock, u' '},
                                                  {keycode::Comma, u'<'},
                                                  {keycode::Period, u'>'},
                                                  {keycode::BracketLeft, u'['},
                                                  {keycode::BracketRight, u']'},
                                                  {keycode::A, u'A'},
                                                  {keycode::Z, u'Z'},
                                                  {keycode::Q, u'Q'},
                                                  {keycode::CapsLock, u' '}};
  for (const auto &[code, character] : others) {
    t.keycodes.push_back(code);
    t.characters.push_back(character);
  }
  return t;
}

class X11Source : public ::testing::Test {
protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
      GTEST_SKIP() << "needs the xvfb service";
    ASSERT_TRUE(keyboard.ok()) << "XTEST unavailable on " << qgetenv("DISPLAY").constData();
    QString why;
    ASSERT_TRUE(source.start(
        [this](ReaderKey key) {
          std::lock_guard lock(mutex);
          keys.push_back(key.character);
        },
        {}, &why))
        << why.toStdString();
  }
  void TearDown() override {
    source.stop();
    SetKeyboardLayout(QStringLiteral("us"));
  }

  // Everything that arrives for the typed keys: waits for them, then a little longer so that
  // a key counted twice would show.
  std::u16string received(size_t expected) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      {
        std::lock_guard lock(mutex);
        if (keys.size() >= expected || timer.elapsed() > 5000)
          break;
      }
      usleep(5000);
    }
    usleep(150000);
    std::lock_guard lock(mutex);
    return std::exchange(keys, {});
  }

  X11TestKeyboard keyboard;
  X11KeySource source;
  std::mutex mutex;
  std::u16string keys;
};

TEST_F(X11Source, EveryKeyOnceWhateverHasTheFocus) {
  const Typed typed = EveryTableKey();
  const std::pair<const char *, std::function<void()>> focus[] = {
      {"another client's window", [&] { keyboard.focusOwnWindow(); }},
      {"no window", [&] { keyboard.focusNone(); }},
      {"the window under the pointer", [&] { keyboard.focusPointerRoot(); }}};
  for (const auto &[where, give] : focus) {
    SCOPED_TRACE(where);
    give();
    keyboard.tap(typed.keycodes);
    EXPECT_EQ(received(typed.characters.size()), typed.characters);
  }
}

TEST_F(X11Source, CzechLayoutGivesTheSameCodes) {
  ASSERT_TRUE(SetKeyboardLayout(QStringLiteral("cz")));
  const Typed typed = EveryTableKey();
  keyboard.focusOwnWindow();
  keyboard.tap(typed.keycodes);
  EXPECT_EQ(received(typed.characters.size()), typed.characters);
}

TEST(X11SourceStart, ReportsWhyItCannotStart) {
  X11KeySource source("unix:31999");
  QString why;
  EXPECT_FALSE(source.start([](ReaderKey) {}, {}, &why));
  EXPECT_TRUE(why.contains(QStringLiteral("unix:31999"))) << why.toStdString();
  source.stop();
}

// The X server going away stops the source; the program goes on (Xlib alone would end it).
TEST(X11SourceConnection, LostDisplayStopsOnlyTheSource) {
  QProcess server;
  server.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("64x64x24")});
  ASSERT_TRUE(server.waitForStarted(5000));
  QByteArray number;
  QElapsedTimer timer;
  timer.start();
  while (!number.endsWith('\n') && timer.elapsed() < 10000 && server.waitForReadyRead(1000))
    number += server.readAllStandardOutput();
  ASSERT_FALSE(number.trimmed().isEmpty()) << "Xvfb gave no display number";

  X11KeySource source(":" + number.trimmed());
  std::atomic<bool> stopped{false};
  QString why;
  ASSERT_TRUE(source.start([](ReaderKey) {}, [&](const QString &) { stopped = true; }, &why))
      << why.toStdString();
  server.kill();
  server.waitForFinished(5000);
  timer.restart();
  while (!stopped && timer.elapsed() < 5000)
    usleep(5000);
  EXPECT_TRUE(stopped);
  source.stop();
}

} // namespace
