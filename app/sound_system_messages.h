#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

// The sound system's own messages (ALSA prints several lines for every failed opening of a
// device), held until the attempt that caused them is judged: the first failure of a run
// keeps them in the program's log beside its own report, later ones drop them. Messages come
// from whichever thread called into the sound system. While it lives it is where the sound
// system's messages go; construct it before the first sound device is listed.
class SoundSystemMessages {
public:
  SoundSystemMessages();
  ~SoundSystemMessages();
  SoundSystemMessages(const SoundSystemMessages &) = delete;
  SoundSystemMessages &operator=(const SoundSystemMessages &) = delete;

  // More lines than this from one attempt are noise of the same failure.
  static constexpr int kMaxHeld = 16;

  void Add(const QString &message);
  // The messages held since the last take, oldest first; holds none afterwards.
  QStringList Take();

private:
  QMutex mutex_;
  QStringList held_;
};
