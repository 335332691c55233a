/*
 * Tests TComPort on pseudo-terminal pairs from SocatPair. The program writes to one side, and
 * PeerReader reads what arrives on the other. The tests cover the device path for a port name,
 * failures on open and write, which are reported as EComPort with a kind, the system error and a
 * message, the line settings Open applies, raw byte transfer and renaming an open port. They also
 * cover EnumComPorts, which lists ports from a sysfs-like tty folder.
 */
#include "display/com_port.h"
#include "display/port_list.h"
#include "display/socat_pair.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Runs the call and returns the EComPort it raised; a test failure when it raised none.
template <typename Call> EComPort Raised(Call call) {
  // If no EComPort is raised, the test is marked failed and a dummy exception with kind 0 is
  // returned, so the caller's checks can still run.
  try {
    call();
  } catch (const EComPort &e) {
    return e;
  }
  ADD_FAILURE() << "no EComPort raised";
  return EComPort(0, -1, QString());
}

} // namespace

TEST(ComPortDevicePath, NamesMapUnderDevAndPathsStay) {
  EXPECT_EQ(ComPortDevicePath("ttyUSB0"), "/dev/ttyUSB0");
  // A bare name is put under /dev/ whatever it looks like.
  EXPECT_EQ(ComPortDevicePath("COM1"), "/dev/COM1");
  EXPECT_EQ(ComPortDevicePath("/tmp/x/display"), "/tmp/x/display");
  // A name holding a slash is kept as it is, even when it is relative.
  EXPECT_EQ(ComPortDevicePath("serial/by-id/usb-FTDI"), "serial/by-id/usb-FTDI");
}

TEST(ComPort, OpenFailuresRaiseKindOneAndLeaveThePortClosed) {
  SocatPair pair;
  ASSERT_TRUE(pair.start());
  TComPort holder;
  holder.SetPort(pair.programSide());
  // The holder keeps the device open so that a second open of the same device fails with
  // EWOULDBLOCK, which means the port is opened for exclusive use.
  holder.Open();

  struct Case {
    QString port;
    int systemError;
    QString message;
  };
  const QString prefix = "COM Port Error: Unable to open com port";
  const Case cases[] = {
      {"hlasatel-no-such-port", ENOENT, prefix + " on hlasatel-no-such-port"},
      {"", ENOENT, prefix + ": DispCom is not set"},
      {pair.programSide(), EWOULDBLOCK, prefix + " on " + pair.programSide()}, // held elsewhere
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.port.toStdString());
    TComPort port;
    port.SetPort(c.port);
    const EComPort e = Raised([&] { port.Open(); });
    EXPECT_EQ(e.ErrorKind(), 1);
    EXPECT_EQ(e.SystemError(), c.systemError);
    EXPECT_EQ(e.message(), c.message);
    EXPECT_FALSE(port.Connected());
  }
  EXPECT_TRUE(holder.Connected());
}

TEST(ComPort, DeviceThatIsNoTerminalRefusesTheLineSettings) {
  QTemporaryDir dir;
  const QString file = dir.filePath("plain");
  QFile(file).open(QIODevice::WriteOnly);
  TComPort port;
  port.SetPort(file);
  const EComPort e = Raised([&] { port.Open(); });
  EXPECT_EQ(e.ErrorKind(), 7);
  EXPECT_EQ(e.SystemError(), ENOTTY);
  EXPECT_EQ(e.message(), "COM Port Error: SetCommState function failed on " + file);
  EXPECT_FALSE(port.Connected());
  // The failed open released the file: it can be opened again at once.
  EXPECT_EQ(Raised([&] { port.Open(); }).ErrorKind(), 7);
}

TEST(ComPort, OpenSetsNineSixHundredEightNoneOneWithoutFlowControlOrTranslation) {
  SocatPair pair;
  ASSERT_TRUE(pair.start());
  // Leave the terminal in a cooked state first, to see that Open sets every flag.
  {
    const int fd = ::open(QFile::encodeName(pair.programSide()).constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios tio{};
    tcgetattr(fd, &tio);
    tio.c_oflag |= OPOST | ONLCR;
    tio.c_cflag |= PARENB | CSTOPB | CRTSCTS;
    tio.c_iflag |= IXON | IXOFF;
    cfsetospeed(&tio, B115200);
    tcsetattr(fd, TCSANOW, &tio);
    ::close(fd);
  }
  TComPort port;
  port.SetPort(pair.programSide());
  port.Open();
  ASSERT_TRUE(port.Connected());

  // The settings are read through a second descriptor, because the terminal settings belong to the
  // device, not to one open file.
  const int fd = ::open(QFile::encodeName(pair.programSide()).constData(), O_RDONLY | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios tio{};
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  ::close(fd);
  EXPECT_EQ(cfgetospeed(&tio), speed_t(B9600));
  EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

TEST(ComPort, WritesEveryByteValueUnchanged) {
  SocatPair pair;
  ASSERT_TRUE(pair.start());
  PeerReader peer(pair.peerSide());
  TComPort port;
  port.SetPort(pair.programSide());
  port.Open();

  QByteArray all;
  for (int i = 0; i < 256; ++i)
    all.append(char(i));
  // The bytes 0 to 255 are followed by CRLF and LF, to show that line ends are neither added nor
  // rewritten.
  all += "\r\n\n";
  EXPECT_EQ(port.WriteText(all), all.size());
  // An empty write returns 0 and sends nothing.
  EXPECT_EQ(port.WriteText(QByteArray()), 0);
  EXPECT_EQ(peer.read(all.size()), all);
  EXPECT_EQ(peer.drain(), QByteArray());
}

TEST(ComPort, AssigningThePortName) {
  SocatPair first, second;
  ASSERT_TRUE(first.start());
  ASSERT_TRUE(second.start());
  PeerReader firstPeer(first.peerSide()), secondPeer(second.peerSide());
  TComPort port;

  // While closed the name is only stored; Open uses it.
  port.SetPort(first.programSide());
  EXPECT_FALSE(port.Connected());
  port.Open();
  port.WriteText("1");

  // The same name again keeps the open device.
  port.SetPort(first.programSide());
  EXPECT_TRUE(port.Connected());
  port.WriteText("2");
  EXPECT_EQ(firstPeer.read(2), "12");

  // A new name while connected moves the port there at once.
  port.SetPort(second.programSide());
  EXPECT_TRUE(port.Connected());
  port.WriteText("3");
  EXPECT_EQ(secondPeer.read(1), "3");
  TComPort other;
  other.SetPort(first.programSide());
  // Opening the first device again succeeds, so moving the port closed its old descriptor.
  other.Open(); // the first device was released
  other.Close();

  // A name that cannot be opened raises with that name and leaves the port closed.
  const EComPort e = Raised([&] { port.SetPort("hlasatel-no-such-port"); });
  EXPECT_EQ(e.ErrorKind(), 1);
  EXPECT_EQ(e.message(), "COM Port Error: Unable to open com port on hlasatel-no-such-port");
  EXPECT_FALSE(port.Connected());
  // After a failed move the name is kept, even though the port is now closed.
  EXPECT_EQ(port.Port(), "hlasatel-no-such-port");
}

TEST(ComPort, WriteFailuresRaiseKindTwo) {
  SocatPair pair;
  ASSERT_TRUE(pair.start());
  TComPort port;
  port.SetPort(pair.programSide());

  EXPECT_EQ(Raised([&] { port.WriteText("x"); }).ErrorKind(), 2); // not open

  // A peer that takes nothing: the write gives up when its time is over.
  port.Timeouts.WriteTotalMultiplier = 0;
  port.Timeouts.WriteTotalConstant = 300;
  port.Open();
  QElapsedTimer timer;
  timer.start();
  // 4 << 20 is 4,194,304 bytes, far more than the peer, which reads nothing, lets through.
  const EComPort stuck = Raised([&] { port.WriteText(QByteArray(4 << 20, 'x')); });
  EXPECT_EQ(stuck.ErrorKind(), 2);
  EXPECT_EQ(stuck.SystemError(), ETIMEDOUT);
  EXPECT_EQ(stuck.message(), "COM Port Error: WriteFile function failed on " + pair.programSide());
  EXPECT_LT(timer.elapsed(), 3000);
  port.Close();
  EXPECT_FALSE(port.Connected());

  // The device vanishes under an open port.
  port.Open();
  pair.stop();
  const EComPort gone = Raised([&] { port.WriteText("x"); });
  EXPECT_EQ(gone.ErrorKind(), 2);
  EXPECT_EQ(gone.SystemError(), EIO);
  // Close reports kind 5 for the lost device and still leaves the port disconnected.
  EXPECT_EQ(Raised([&] { port.Close(); }).ErrorKind(), 5);
  EXPECT_FALSE(port.Connected());
}

TEST(EnumComPorts, ListsDeviceEntriesSortedAndSkipsEmptySerialSlots) {
  QTemporaryDir root;
  QDir dir(root.path());
  struct Entry {
    const char *name;
    bool device;
    const char *type; // nullptr: no type attribute
  };
  // ttyUSB0, ttyS0 and ttyACM0 are expected. tty1 and ptmx have no device link, and ttyS1 has type
  // 0, so all three are left out. ttyS0 with type 4 is kept.
  const Entry entries[] = {
      {"ttyUSB0", true, nullptr}, {"ttyS1", true, "0"},       {"ttyS0", true, "4"},
      {"tty1", false, nullptr},   {"ttyACM0", true, nullptr}, {"ptmx", false, nullptr},
  };
  for (const Entry &e : entries) {
    dir.mkpath(e.name);
    if (e.device)
      QFile::link(root.path(), dir.filePath(QString(e.name) + "/device"));
    if (e.type) {
      QFile type(dir.filePath(QString(e.name) + "/type"));
      type.open(QIODevice::WriteOnly);
      type.write(QByteArray(e.type) + "\n");
    }
  }
  EXPECT_EQ(EnumComPorts(root.path()), QStringList({"ttyACM0", "ttyS0", "ttyUSB0"}));

  const EComPort e = Raised([&] { EnumComPorts(root.path() + "/missing"); });
  EXPECT_EQ(e.ErrorKind(), 23);
  EXPECT_EQ(e.SystemError(), ENOENT);
  // A missing folder gives kind 23 with ENOENT and a fixed message.
  EXPECT_EQ(e.message(), "COM Port Error: Registry error on registry read");
}
