#pragma once

#include <QByteArray>
#include <QString>

// The far end of the display's pseudo-terminal: what the program sent.
class PtyPeer {
public:
  explicit PtyPeer(const QString &path);
  ~PtyPeer();
  // Everything that arrives until nothing more has come for quietMs (at most 5 s in all).
  QByteArray readQuiet(int quietMs = 150);

private:
  int fd_ = -1;
};
