/*
 * Tests TDisplayPok, a customer-display driver that writes positioning and text bytes to a serial
 * port. The byte expectations show 0x0C for clearing the screen when connecting and on
 * ClearDisplay, ESC 'l' column row to position, and 0x18 to clear a line. WriteLine positions at
 * column 1 of the row, clears it if asked, and positions again for centred or right text.
 * Connection problems are logged through the display log sink and are never thrown. Writes can be
 * queued and paced, so calls return before a slow line has sent them.
 */
#include "display/display_log.h"
#include "display/display_pok.h"
#include "display/socat_pair.h"
#include "paced_line.h"

#include <QElapsedTimer>
#include <QStringList>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Captures the driver's log lines while it lives.
struct LogCapture {
  // Hooks the driver's log into this object. The destructor removes the hook, so nothing writes
  // into a capture that no longer exists.
  LogCapture() {
    SetDisplayLogSink([this](const QString &line) { lines << line; });
  }
  ~LogCapture() { SetDisplayLogSink({}); }
  QStringList lines;
};

// A display on a fresh pty pair with its peer listening.
struct DisplayFixture : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(pair.start());
    peer = std::make_unique<PeerReader>(pair.peerSide());
    // Only the name is set here. The driver connects on the first call that sends bytes, and that
    // connect sends one 0x0C.
    display.SetPort(pair.programSide());
  }
  SocatPair pair;
  std::unique_ptr<PeerReader> peer;
  TDisplayPok display;
};

// Builds a byte array from raw byte values followed by text, so that command bytes and text can be
// written side by side.
QByteArray Bytes(std::initializer_list<int> values, const char *text = "") {
  QByteArray bytes;
  for (int v : values)
    bytes.append(char(v));
  return bytes + text;
}

} // namespace

TEST_F(DisplayFixture, GreetingArrivesByteForByte) {
  display.WriteLine(1, "VOXTEC", daCenter, true);
  display.WriteLine(2, "Hlasatel", daCenter, true);
  // The centred columns follow (20 - length) / 2 + 1 on a 20-column display: 8 for the 6-character
  // first line and 7 for the 8-character second line.
  const QByteArray expected = Bytes({0x0C, 0x1B, 0x6C, 1, 1, 0x18, 0x1B, 0x6C, 8, 1}, "VOXTEC") +
                              Bytes({0x1B, 0x6C, 1, 2, 0x18, 0x1B, 0x6C, 7, 2}, "Hlasatel");
  EXPECT_EQ(peer->read(expected.size()), expected);
  EXPECT_EQ(peer->drain(), QByteArray());
}

TEST_F(DisplayFixture, WriteLineBytes) {
  display.ClearDisplay();
  // This first call connects, so two clear bytes arrive: one from connecting and one from the call
  // itself.
  ASSERT_EQ(peer->read(2), Bytes({0x0C, 0x0C})); // the connection's clearing, then the call's
  struct Case {
    const char *name;
    uint8_t row;
    QString text;
    uint8_t alignment;
    bool clearFirst;
    QByteArray expected;
  };
  const Case cases[] = {
      {"left, cleared", 1, "Polevka 1ks", daLeft, true,
       Bytes({0x1B, 0x6C, 1, 1, 0x18}, "Polevka 1ks")},
      {"left, not cleared", 2, "abc", daLeft, false, Bytes({0x1B, 0x6C, 1, 2}, "abc")},
      {"row beyond the display", 3, "x", daLeft, false, Bytes({0x1B, 0x6C, 1, 2}, "x")},
      {"row 0 passes", 0, "x", daLeft, false, Bytes({0x1B, 0x6C, 1, 0}, "x")},
      {"empty centred", 1, "", daCenter, true, Bytes({0x1B, 0x6C, 1, 1, 0x18, 0x1B, 0x6C, 11, 1})},
      {"right", 2, "abc", daRight, false, Bytes({0x1B, 0x6C, 1, 2, 0x1B, 0x6C, 18, 2}, "abc")},
      {"right, 21 characters", 1, QString(21, 'r'), daRight, false,
       Bytes({0x1B, 0x6C, 1, 1, 0x1B, 0x6C, 0, 1}) + QByteArray(21, 'r')},
      {"centred, 30 characters", 1, QString(30, 'c'), daCenter, false,
       Bytes({0x1B, 0x6C, 1, 1, 0x1B, 0x6C, 20, 1}) + QByteArray(30, 'c')},
      {"unknown alignment is left", 1, "a", 7, false, Bytes({0x1B, 0x6C, 1, 1}, "a")},
      {"code page 1250", 1, "Polévka Ř", daLeft, false,
       Bytes({0x1B, 0x6C, 1, 1}, "Pol\xe9vka \xd8")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    display.WriteLine(c.row, c.text, c.alignment, c.clearFirst);
    EXPECT_EQ(peer->read(c.expected.size()), c.expected);
  }
  // Column 25 is limited to 20.
  display.GotoXY(25, 2);
  EXPECT_EQ(peer->read(4), Bytes({0x1B, 0x6C, 20, 2}));
  EXPECT_EQ(peer->drain(), QByteArray());
}

// Texts from the database: no byte of theirs can act as a display command, and however long
// they are a line sends at most two screens' worth.
TEST_F(DisplayFixture, TextsCarryNoControlBytesAndAreCut) {
  display.ClearDisplay();
  ASSERT_EQ(peer->read(2), Bytes({0x0C, 0x0C}));
  const QString longName = QString(100000, u'x');
  struct Case {
    const char *name;
    QString text;
    uint8_t alignment;
    QByteArray expected; // after the positioning to column 1 of row 1
  };
  const Case cases[] = {
      {"escape sequence", QStringLiteral("Pol\033l\001\002x"), daLeft, "Pol?l??x"},
      {"clear display and clear line", QStringLiteral("a\014b\030c"), daLeft, "a?b?c"},
      {"line breaks and tab", QStringLiteral("a\r\nb\tc"), daLeft, "a??b?c"},
      {"NUL, 0x1F and DEL", QString::fromUtf16(u"a\0b\037c\177d", 7), daLeft, "a?b?c?d"},
      {"space, tilde and Czech letters pass", QStringLiteral(" ~Šíř"), daLeft, " ~\x8a\xed\xf8"},
      {"100,000 characters", longName, daLeft, QByteArray(kMaxDisplayText, 'x')},
      {"right-aligned, cut before placing", longName, daRight,
       Bytes({0x1B, 0x6C, 20, 1}) + QByteArray(kMaxDisplayText, 'x')},
      {"exactly the longest", QString(kMaxDisplayText, u'y'), daLeft,
       QByteArray(kMaxDisplayText, 'y')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    display.WriteLine(1, c.text, c.alignment, false);
    const QByteArray expected = Bytes({0x1B, 0x6C, 1, 1}) + c.expected;
    EXPECT_EQ(peer->read(expected.size()), expected);
    // Draining for 50 ms checks that nothing past the cut length follows.
    EXPECT_EQ(peer->drain(50), QByteArray());
  }
}

TEST_F(DisplayFixture, ClearLineAndGotoMakeNoConnection) {
  display.ClearLine();
  // ClearLine and GotoXY do not connect, so nothing is sent and the display stays unconnected.
  display.GotoXY(1, 1);
  EXPECT_FALSE(display.Connected());
  // With AutoConnect off, WriteLine and ClearDisplay do not connect either.
  display.AutoConnect = false;
  display.WriteLine(1, "x", daLeft, true);
  display.ClearDisplay();
  EXPECT_FALSE(display.Connected());
  EXPECT_EQ(peer->drain(), QByteArray());
}

TEST(DisplayPok, WithoutAPortCallsReturnAtOnceAndConnectWhenItAppears) {
  LogCapture log;
  SocatPair pair;
  TDisplayPok display;
  display.SetPort(pair.programSide()); // not there yet
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < 3; ++i) {
    display.ClearDisplay();
    display.WriteLine(1, "nobody sees this", daLeft, true);
  }
  // Six calls against a missing device finish within a second, so a failed connect is not retried
  // in a costly way on each call.
  EXPECT_LT(timer.elapsed(), 1000);
  EXPECT_FALSE(display.Connected());
  // Repeated failures are logged only once.
  ASSERT_EQ(log.lines.size(), 1) << log.lines.join('\n').toStdString();
  EXPECT_TRUE(log.lines[0].contains("Unable to open com port")) << log.lines[0].toStdString();

  ASSERT_TRUE(pair.start());
  PeerReader peer(pair.peerSide());
  display.WriteLine(2, "ok", daLeft, false);
  EXPECT_TRUE(display.Connected());
  EXPECT_EQ(peer.read(7), Bytes({0x0C, 0x1B, 0x6C, 1, 2}, "ok"));
  // The reconnect adds one log line.
  EXPECT_EQ(log.lines.size(), 2);
}

TEST(DisplayPok, NoPortNamedIsReportedOnceAsTheSettingLeftBlank) {
  LogCapture log;
  TDisplayPok display;
  display.SetPort(QString());
  for (int i = 0; i < 3; ++i)
    display.WriteLine(1, "x", daLeft, true);
  EXPECT_FALSE(display.Connected());
  // A blank port setting is logged once with its own message and never tried as a device.
  EXPECT_EQ(log.lines, QStringList{"Customer display not available: DispCom is not set"});
}

TEST(DisplayPok, UnpluggedDisplayIsDroppedAndReconnected) {
  LogCapture log;
  SocatPair pair;
  ASSERT_TRUE(pair.start());
  TDisplayPok display;
  display.SetPort(pair.programSide());
  {
    PeerReader peer(pair.peerSide());
    display.WriteLine(1, "before", daLeft, false);
    EXPECT_EQ(peer.read(11), Bytes({0x0C, 0x1B, 0x6C, 1, 1}, "before"));
  }

  // After the device goes away, calls neither throw nor log again. Only the first failed write is
  // logged.
  pair.stop();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NO_THROW(display.ClearDisplay());
    EXPECT_NO_THROW(display.WriteLine(1, "while away", daLeft, true));
  }
  EXPECT_FALSE(display.Connected());
  ASSERT_EQ(log.lines.size(), 1) << log.lines.join('\n').toStdString();
  EXPECT_TRUE(log.lines[0].contains("WriteFile function failed")) << log.lines[0].toStdString();

  ASSERT_TRUE(pair.start());
  {
    PeerReader peer(pair.peerSide());
    display.WriteLine(2, "after", daLeft, false);
    EXPECT_EQ(peer.read(10), Bytes({0x0C, 0x1B, 0x6C, 1, 2}, "after"));
    EXPECT_EQ(log.lines.size(), 2);
  }

  // Unplugged and back between two calls: the next call already reaches the new device.
  pair.stop();
  ASSERT_TRUE(pair.start());
  PeerReader peer(pair.peerSide());
  display.WriteLine(1, "again", daLeft, false);
  EXPECT_EQ(peer.read(10), Bytes({0x0C, 0x1B, 0x6C, 1, 1}, "again"));
  // Unplugging and replugging between two calls adds two more log lines, and the next call's bytes
  // reach the new device.
  EXPECT_EQ(log.lines.size(), 4) << log.lines.join('\n').toStdString();
}

TEST(DisplayPok, TypeSetsTheSize) {
  TDisplayPok display;
  display.Cols = 40;
  display.Rows = 4;
  // The display type sets 20 columns and 2 rows, overriding the values set before. It leaves the
  // port name empty and AutoConnect on.
  display.SetTTypDisplay(tdVirtuos);
  EXPECT_EQ(display.Cols, 20);
  EXPECT_EQ(display.Rows, 2);
  EXPECT_EQ(display.Port(), ""); // no Windows port name: nothing set
  EXPECT_TRUE(display.AutoConnect);
}

// What a 9600 bit/s display line sends in a second.
constexpr int LineBytesPerSecond = 960;

TEST(DisplayPok, CallsDoNotWaitForASlowLineAndEveryByteArrivesInOrder) {
  SocatPair pair;
  ASSERT_TRUE(pair.start());
  PeerReader peer(pair.peerSide());
  TDisplayPok display;
  display.UseDeviceFactory([] { return CreatePacedLine(LineBytesPerSecond); });
  display.SetPort(pair.programSide());

  QByteArray expected(1, 0x0C);
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < 40; ++i) {
    // Each line is padded to 16 characters plus " 1ks", which makes 20 characters, or 25 bytes
    // with the 5 command bytes. Forty lines plus the opening clear byte come to 1001 bytes, just
    // over one second at 960 bytes per second.
    const QString line = QStringLiteral("Polevka %1").arg(i).leftJustified(16) + " 1ks";
    const uint8_t row = uint8_t(1 + i % 2);
    display.WriteLine(row, line, daLeft, true);
    expected += Bytes({0x1B, 0x6C, 1, row, 0x18}) + line.toLatin1();
  }
  // More than a second of line time was queued; the calls did not wait for it.
  EXPECT_LT(timer.elapsed(), 400);
  // The long read timeout lets the paced line finish sending.
  EXPECT_EQ(peer.read(expected.size(), 10000), expected);
  EXPECT_EQ(peer.drain(), QByteArray());
}

TEST(DisplayPok, ClosingOrDestroyingLetsQueuedBytesGoOut) {
  // This is the same 33-byte greeting as in GreetingArrivesByteForByte.
  const QByteArray greeting = Bytes({0x0C, 0x1B, 0x6C, 1, 1, 0x18, 0x1B, 0x6C, 8, 1}, "VOXTEC") +
                              Bytes({0x1B, 0x6C, 1, 2, 0x18, 0x1B, 0x6C, 7, 2}, "Hlasatel");
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "closed");
    SocatPair pair;
    ASSERT_TRUE(pair.start());
    PeerReader peer(pair.peerSide());
    auto display = std::make_unique<TDisplayPok>();
    display->UseDeviceFactory([] { return CreatePacedLine(LineBytesPerSecond); });
    display->SetPort(pair.programSide());
    display->WriteLine(1, "VOXTEC", daCenter, true);
    display->WriteLine(2, "Hlasatel", daCenter, true);
    QByteArray got;
    // The peer is read on its own thread so that reading goes on while Close or the destructor
    // runs.
    std::thread reader([&] { got = peer.read(greeting.size(), 5000); });
    // Whether the display is closed or destroyed, all queued bytes must still arrive in full.
    if (destroy)
      display.reset();
    else
      display->Close();
    reader.join();
    EXPECT_EQ(got, greeting);
  }
}
