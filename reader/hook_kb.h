#pragma once

#include "reader/key_source.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

// Runs system-wide key sources and posts one hook message (HookEvent) per key press to the
// receiver's thread. Every source that can start is started. When several see the same keys
// (X11 and evdev on one desktop) each press would arrive once per source, so only the first
// source that reports a key is listened to from then on, until it stops.
class KeySourceHub {
public:
  KeySourceHub(std::vector<std::unique_ptr<KeySource>> sources, QObject *receiver);
  ~KeySourceHub();

  // Starts what can start; false, after one line in the log, when nothing could.
  bool start();
  // Names of the sources that run.
  QStringList running() const;

private:
  void keyPressed(int source, uint16_t virtualKey);

  std::vector<std::unique_ptr<KeySource>> sources;
  std::vector<bool> started;
  QObject *receiver;
  std::atomic<int> chosen{-1};
};

// The sources of this machine: X11 (XInput2), then evdev (/dev/input).
std::vector<std::unique_ptr<KeySource>> DefaultKeySources();

// Starts the system-wide key sources once per process, posting to the application object;
// later calls do nothing. True when at least one source runs.
bool HookKB();
