/*
 * Runs socat to join two raw ptys under links in the pair's temporary folder, and reads the peer's
 * end without blocking. start first stops any running socat, then launches a new one and polls
 * every 10 ms, for up to 5 s, until both links exist. stop terminates socat, kills it if it has
 * not finished within 5 s, and deletes both links. PeerReader opens the peer path non-blocking and
 * gathers bytes with poll until it has the asked count or the deadline passes.
 */
#include "display/socat_pair.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

SocatPair::SocatPair() { EXPECT_TRUE(dir_.isValid()); }

SocatPair::~SocatPair() { stop(); }

bool SocatPair::start() {
  stop();
  socat_.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + programSide(),
                                         QStringLiteral("pty,raw,echo=0,link=") + peerSide()});
  if (!socat_.waitForStarted(5000)) {
    ADD_FAILURE() << "socat did not start: " << socat_.errorString().toStdString();
    return false;
  }
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 5000) {
    if (QFile::exists(programSide()) && QFile::exists(peerSide()))
      return true;
    QThread::msleep(10);
  }
  ADD_FAILURE() << "socat made no pty pair";
  return false;
}

void SocatPair::stop() {
  if (socat_.state() == QProcess::NotRunning)
    return;
  socat_.terminate();
  if (!socat_.waitForFinished(5000)) {
    socat_.kill();
    socat_.waitForFinished(5000);
  }
  // socat removes its links on the way out; make sure, so that a restart waits for new ones.
  QFile::remove(programSide());
  QFile::remove(peerSide());
}

PeerReader::PeerReader(const QString &path) {
  fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(fd_, 0) << "cannot open " << path.toStdString();
}

PeerReader::~PeerReader() {
  if (fd_ >= 0)
    ::close(fd_);
}

QByteArray PeerReader::read(qsizetype count, int timeoutMs) {
  QByteArray got;
  QElapsedTimer timer;
  timer.start();
  while (fd_ >= 0 && got.size() < count) {
    // The time left is recomputed each round, so the total wait stays within timeoutMs across
    // several partial reads.
    const int left = timeoutMs - int(timer.elapsed());
    if (left <= 0)
      break;
    pollfd pfd{fd_, POLLIN, 0};
    // A poll timeout or interruption loops back, where the deadline check ends the loop.
    if (poll(&pfd, 1, left) <= 0)
      continue;
    char buffer[4096];
    // Asking for no more than is still wanted keeps got at most count bytes long.
    const ssize_t n = ::read(fd_, buffer, std::min<qsizetype>(sizeof buffer, count - got.size()));
    // EAGAIN after poll just retries; end of file or any other error stops with whatever has
    // arrived.
    if (n > 0)
      got.append(buffer, n);
    else if (n == 0 || errno != EAGAIN)
      break;
  }
  return got;
}

QByteArray PeerReader::drain(int quietMs) {
  QByteArray got;
  for (;;) {
    // Each round waits up to quietMs for up to 4096 bytes, and the first empty round ends the
    // drain. It therefore returns only after the line has stayed silent for quietMs.
    const QByteArray more = read(4096, quietMs);
    if (more.isEmpty())
      return got;
    got += more;
  }
}
