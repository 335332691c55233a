// hlasatel-display-monitor: stands in for the counter's 2x20 customer display. It makes a
// pseudo-terminal (or opens a given device), prints the name to give the program as its display
// port, and shows what the display would show, live in the terminal.

#include "tools/display_screen.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Set only by the signal handler and polled by the main loop, which ends at its next pass.
volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

// Reports the error on stderr and ends the process with status 1, skipping the removal of the link
// and the final screen.
void Fail(const QString &what) {
  QTextStream(stderr) << "hlasatel-display-monitor: " << what << Qt::endl;
  std::exit(1);
}

QString SystemError() { return QString::fromLocal8Bit(strerror(errno)); }

// Raw bytes in both directions, no line editing or translation.
void MakeRaw(int fd) {
  // tcgetattr fails on anything that is not a terminal, and that is left as it is.
  termios tio{};
  if (tcgetattr(fd, &tio) != 0)
    return; // a file or a pipe
  // Turns off input line editing and output processing, so every byte written at the port arrives
  // at the other end unchanged.
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
}

// The reading end of a new pseudo-terminal; the name of its other end goes to *portName. The
// monitor keeps that end open as well, so that the program closing and opening the port does
// not hang up the pair.
int OpenPty(QString *portName, int *heldEnd) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    Fail(QStringLiteral("cannot make a pseudo-terminal: ") + SystemError());
  *portName = QString::fromLocal8Bit(ptsname(master));
  *heldEnd = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (*heldEnd < 0)
    Fail(QStringLiteral("cannot open ") + *portName + QStringLiteral(": ") + SystemError());
  // The settings belong to the pair, so this also puts the port the program writes to into raw
  // mode before it opens it.
  MakeRaw(*heldEnd);
  return master;
}

// Redraws the whole terminal on each call: it moves home and erases, draws a box around the rows,
// and shows the cursor cell in reverse video.
void DrawLive(const DisplayScreen &screen, const QString &portName, qint64 bytes) {
  QTextStream out(stdout);
  const QString edge = QString(screen.cols(), QChar(0x2500));
  out << "\x1b[H\x1b[2J"
      << "Display port: " << portName << "\n"
      << QChar(0x250C) << edge << QChar(0x2510) << "\n";
  for (int row = 1; row <= screen.rows(); ++row) {
    const QString line = screen.line(row);
    out << QChar(0x2502);
    for (int col = 1; col <= screen.cols(); ++col) {
      // Both sides count from 1, so the highlighted cell is the one where the next text byte would
      // land.
      const bool cursor = row == screen.cursorRow() && col == screen.cursorColumn();
      out << (cursor ? "\x1b[7m" : "") << line[col - 1] << (cursor ? "\x1b[0m" : "");
    }
    out << QChar(0x2502) << "\n";
  }
  out << QChar(0x2514) << edge << QChar(0x2518) << "\n"
      << bytes << " bytes received; Ctrl+C ends" << Qt::endl;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("hlasatel-display-monitor"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Shows what the 2x20 customer display would show. Without --device it makes a "
      "pseudo-terminal and prints its name: give that name to Hlasatel as the display port."));
  parser.addHelpOption();
  const QCommandLineOption device(QStringLiteral("device"),
                                  QStringLiteral("Read from this device (or file) instead."),
                                  QStringLiteral("PATH"));
  const QCommandLineOption link(QStringLiteral("link"),
                                QStringLiteral("Also make PATH a link to the pseudo-terminal."),
                                QStringLiteral("PATH"));
  const QCommandLineOption rawLog(QStringLiteral("raw-log"),
                                  QStringLiteral("Write every byte received to FILE."),
                                  QStringLiteral("FILE"));
  const QCommandLineOption final(QStringLiteral("final"),
                                 QStringLiteral("At the end print the screen as plain text."));
  const QCommandLineOption noLive(QStringLiteral("no-live"),
                                  QStringLiteral("Do not draw the screen while running."));
  const QCommandLineOption exitAfter(
      QStringLiteral("exit-after"),
      QStringLiteral("End after MS milliseconds without a byte received."), QStringLiteral("MS"));
  parser.addOptions({device, link, rawLog, final, noLive, exitAfter});
  parser.process(app);

  // The live view is drawn only when stdout is a terminal, so piped output, as in the test, gets
  // the plain port name instead.
  const bool live = !parser.isSet(noLive) && isatty(STDOUT_FILENO);
  bool ok = true;
  // A value of -1 means no idle limit; toInt clears ok for text that is not a number, and a
  // negative number is rejected as well.
  const int idleLimit = parser.isSet(exitAfter) ? parser.value(exitAfter).toInt(&ok) : -1;
  if (!ok || (parser.isSet(exitAfter) && idleLimit < 0))
    Fail(QStringLiteral("--exit-after needs milliseconds"));

  QString portName;
  int heldEnd = -1;
  int fd;
  if (parser.isSet(device)) {
    portName = parser.value(device);
    fd = open(QFile::encodeName(portName).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // A second attempt is read-only, because only reading is needed.
    if (fd < 0) // a file or a pipe need not be writable
      fd = open(QFile::encodeName(portName).constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
      Fail(QStringLiteral("cannot open ") + portName + QStringLiteral(": ") + SystemError());
    MakeRaw(fd);
  } else {
    fd = OpenPty(&portName, &heldEnd);
    if (parser.isSet(link)) {
      const QByteArray linkPath = QFile::encodeName(parser.value(link));
      // Removes whatever is already at the path, so that symlink does not fail because the path
      // exists.
      unlink(linkPath.constData()); // a link left by an earlier run
      if (symlink(QFile::encodeName(portName).constData(), linkPath.constData()) != 0)
        Fail(QStringLiteral("cannot make the link: ") + SystemError());
      // From here on the printed name, and the name removed at the end, is the link path rather
      // than the pty name.
      portName = parser.value(link);
    }
  }

  QFile log;
  if (parser.isSet(rawLog)) {
    log.setFileName(parser.value(rawLog));
    // Unbuffered writes reach the file at once, so a reader can watch its size grow while the
    // monitor runs.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
      Fail(QStringLiteral("cannot write ") + log.fileName() + QStringLiteral(": ") +
           log.errorString());
  }

  // sa_flags is zero, so a signal interrupts poll with EINTR rather than restarting it, and the
  // loop checks stopRequested again.
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);

  DisplayScreen screen;
  qint64 received = 0;
  // The port name is printed before any byte is read, and a caller can read this first line to
  // learn where to write.
  if (live)
    DrawLive(screen, portName, received);
  else
    QTextStream(stdout) << portName << Qt::endl;

  using Clock = std::chrono::steady_clock;
  auto lastByte = Clock::now();
  while (!stopRequested) {
    pollfd pfd{fd, POLLIN, 0};
    // The 100 ms timeout bounds how long a stop request or the idle limit can go unnoticed.
    const int ready = poll(&pfd, 1, 100);
    if (ready < 0 && errno != EINTR)
      Fail(QStringLiteral("poll: ") + SystemError());
    if (ready > 0) {
      char buffer[4096];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      // EINTR and EAGAIN only mean nothing was read this time, and the loop continues.
      if (n < 0 && errno != EINTR && errno != EAGAIN)
        break; // the device went away
      if (n == 0)
        break; // the end of a file or pipe
      if (n > 0) {
        const QByteArray bytes(buffer, n);
        if (log.isOpen())
          log.write(bytes);
        screen.feed(bytes);
        received += n;
        lastByte = Clock::now();
        if (live)
          DrawLive(screen, portName, received);
      }
    }
    // Idle time counts from the last byte received, or from the start when nothing has arrived
    // yet; for example, with --exit-after 500 the loop ends on the first pass more than 500 ms
    // after that moment.
    if (idleLimit >= 0 && Clock::now() - lastByte > std::chrono::milliseconds(idleLimit))
      break;
  }

  if (parser.isSet(link))
    unlink(QFile::encodeName(portName).constData());
  // Printed after the loop, so the output shows the screen as it was when the monitor stopped.
  if (parser.isSet(final)) {
    QTextStream out(stdout);
    for (const QString &line : screen.lines())
      out << line << "\n";
    out.flush();
  }
  close(fd);
  // The held end is closed only after the loop, which keeps the pair alive while the program opens
  // and closes the port.
  if (heldEnd >= 0)
    close(heldEnd);
  return 0;
}
