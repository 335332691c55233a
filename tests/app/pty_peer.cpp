/*
 * Opens the display's pseudo-terminal from the far side and reads what the program sent, stopping
 * after a quiet interval.
 */
#include "pty_peer.h"

#include <QElapsedTimer>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

PtyPeer::PtyPeer(const QString &path) {
  // Non-blocking, so a read after poll never hangs; O_NOCTTY keeps it from becoming the test's
  // controlling terminal.
  fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0)
    ADD_FAILURE() << "cannot open " << path.toStdString();
  readQuiet(20); // whatever an earlier user left behind
}

PtyPeer::~PtyPeer() {
  if (fd_ >= 0)
    ::close(fd_);
}

QByteArray PtyPeer::readQuiet(int quietMs) {
  QByteArray data;
  QElapsedTimer total;
  total.start();
  while (fd_ >= 0 && total.elapsed() < 5000) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, quietMs) <= 0)
      break;
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0)
      break;
    data.append(buffer, n);
  }
  return data;
}
