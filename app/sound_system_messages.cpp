/*
 * Registers itself as the sound system's message sink for its lifetime. It holds incoming lines
 * under a mutex until Take hands them over and empties the list.
 */
#include "app/sound_system_messages.h"

#include "audio/sound_device.h"

SoundSystemMessages::SoundSystemMessages() {
  SetSoundSystemMessageSink([this](const QString &message) { Add(message); });
}

SoundSystemMessages::~SoundSystemMessages() { SetSoundSystemMessageSink(nullptr); }

void SoundSystemMessages::Add(const QString &message) {
  QMutexLocker lock(&mutex_);
  // Lines beyond kMaxHeld are dropped, so the first 16 are kept.
  if (held_.size() < kMaxHeld)
    held_ << message;
}

QStringList SoundSystemMessages::Take() {
  QMutexLocker lock(&mutex_);
  return std::exchange(held_, {});
}
