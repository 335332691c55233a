#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private pseudo-terminal pair made by socat: the program's side and the peer's side, as
// links in a temporary folder. Stopping it makes both sides vanish, as a pulled USB adapter
// does; starting it again brings new ptys under the same link names.
class SocatPair {
public:
  SocatPair();
  ~SocatPair();

  QString programSide() const { return dir_.path() + QStringLiteral("/display"); }
  QString peerSide() const { return dir_.path() + QStringLiteral("/peer"); }

  // Starts socat and waits until both links exist; false (with a test failure) when it fails.
  bool start();
  void stop();

private:
  QTemporaryDir dir_;
  QProcess socat_;
};

// The peer's end of a pair, read as the display would receive the bytes.
class PeerReader {
public:
  explicit PeerReader(const QString &path);
  ~PeerReader();

  // Reads exactly count bytes, waiting at most timeoutMs; returns what arrived.
  QByteArray read(qsizetype count, int timeoutMs = 3000);
  // Whatever arrives within quietMs.
  QByteArray drain(int quietMs = 150);

private:
  int fd_ = -1;
};
