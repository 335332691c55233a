// The serial device over POSIX termios.

#include "display/serial_device.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

speed_t SpeedConstant(int bitsPerSecond) {
  switch (bitsPerSecond) {
  case 110:
    return B110;
  case 300:
    return B300;
  case 600:
    return B600;
  case 1200:
    return B1200;
  case 2400:
    return B2400;
  case 4800:
    return B4800;
  case 9600:
    return B9600;
  case 19200:
    return B19200;
  case 38400:
    return B38400;
  case 57600:
    return B57600;
  case 115200:
    return B115200;
  case 230400:
    return B230400;
  default:
    return B0; // a rate the termios interface cannot express
  }
}

// Sets or clears modem lines; a device without them (a pseudo-terminal) is left as it is.
int SetModemLines(int fd, int lines, bool on) {
  if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &lines) == 0)
    return 0;
  return (errno == ENOTTY || errno == EINVAL || errno == EIO) ? 0 : errno;
}

class PosixSerialDevice : public SerialDevice {
public:
  ~PosixSerialDevice() override { close(); }

  int open(const QString &path) override {
    close();
    const QByteArray native = path.toLocal8Bit();
    // Non-blocking: the open must not wait for a carrier, a write must not outlive its limit.
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      return errno;
    // Hold the device against other programs: the advisory lock is what other serial programs
    // honour, TIOCEXCL refuses further opens by anyone without privileges.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    ioctl(fd, TIOCEXCL);
    fd_ = fd;
    return 0;
  }

  int applySettings(const TComSettings &s) override {
    termios tio{};
    if (tcgetattr(fd_, &tio) != 0)
      return errno;
    cfmakeraw(&tio);
    const speed_t speed = SpeedConstant(BaudRateValue(s.BaudRate, s.CustomBaudRate));
    if (speed == B0)
      return EINVAL;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);

    tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    tio.c_cflag |= CREAD | CLOCAL;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK); // cfmakeraw leaves some of these set
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= sizes[s.DataBits];
    if (s.StopBits == sbOne5StopBits)
      return EINVAL; // Linux ttys know one or two stop bits only
    if (s.StopBits == sbTwoStopBits)
      tio.c_cflag |= CSTOPB;
    switch (s.Parity.Bits) {
    case prNone:
      break;
    case prOdd:
      tio.c_cflag |= PARENB | PARODD;
      break;
    case prEven:
      tio.c_cflag |= PARENB;
      break;
    case prMark:
      tio.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case prSpace:
      tio.c_cflag |= PARENB | CMSPAR;
      break;
    }
    if (s.Parity.Check)
      tio.c_iflag |= INPCK;
    const TComFlowControl &f = s.FlowControl;
    if (f.OutCTSFlow || f.ControlRTS == rtsHandshake)
      tio.c_cflag |= CRTSCTS;
    if (f.XonXoffOut)
      tio.c_iflag |= IXON;
    if (f.XonXoffIn)
      tio.c_iflag |= IXOFF;
    tio.c_cc[VSTART] = static_cast<cc_t>(f.XonChar);
    tio.c_cc[VSTOP] = static_cast<cc_t>(f.XoffChar);
    // Reads return at once with whatever is there.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &tio) != 0)
      return errno;

    // DTR handshaking has no Linux counterpart: the line is held off like disabled.
    int error = SetModemLines(fd_, TIOCM_DTR, f.ControlDTR == dtrEnable);
    if (!error && !(tio.c_cflag & CRTSCTS))
      error = SetModemLines(fd_, TIOCM_RTS, f.ControlRTS == rtsEnable);
    return error;
  }

  int write(const QByteArray &bytes, int timeoutMs, qsizetype *written) override {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    // Milliseconds left before the deadline, -1 for no limit, 0 when it has passed.
    auto remaining = [&]() -> int {
      if (timeoutMs < 0)
        return -1;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      return left > 0 ? static_cast<int>(left) + 1 : 0;
    };

    *written = 0;
    while (*written < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.constData() + *written, bytes.size() - *written);
      if (n > 0) {
        *written += n;
        continue;
      }
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0 && errno != EAGAIN)
        return errno;
      const int wait = remaining();
      if (wait == 0)
        return GiveUp();
      pollfd pfd{fd_, POLLOUT, 0};
      if (poll(&pfd, 1, wait) < 0 && errno != EINTR)
        return errno;
      if (pfd.revents & (POLLERR | POLLNVAL))
        return EIO;
    }

    // Wait until the driver's queue is empty; tcdrain would wait without a limit.
    for (;;) {
      int queued = 0;
      if (ioctl(fd_, TIOCOUTQ, &queued) != 0)
        return (errno == ENOTTY || errno == EINVAL) ? 0 : errno;
      if (queued == 0)
        return 0;
      const int wait = remaining();
      if (wait == 0)
        return GiveUp();
      // About the time the queue takes at 9600 bit/s, capped by the time left.
      poll(nullptr, 0, wait < 0 ? 2 : std::min(wait, 2));
    }
  }

  bool hungUp() const override {
    pollfd pfd{fd_, POLLOUT, 0};
    return poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL));
  }

  // Only what came in: every write has waited until its bytes were sent or dropped them, and
  // on a pseudo-terminal flushing the output would also discard what the peer has not read yet.
  int purge() override { return tcflush(fd_, TCIFLUSH) == 0 ? 0 : errno; }

  void close() override {
    if (fd_ < 0)
      return;
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
  }

private:
  // Drops the bytes a timed-out write left queued, so that closing the device does not wait
  // for them to drain (the kernel would wait up to its closing_wait of 30 s).
  int GiveUp() {
    tcflush(fd_, TCOFLUSH);
    return ETIMEDOUT;
  }

  int fd_ = -1;
};

} // namespace

std::unique_ptr<SerialDevice> CreateSerialDevice() { return std::make_unique<PosixSerialDevice>(); }
