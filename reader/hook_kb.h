#pragma once

#include "reader/key_source.h"

#include <QObject>
#include <QStringList>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

// Runs system-wide key sources and posts one hook message (HookEvent) per key press to the
// receiver's thread. Every source that can start is started. When several see the same keys
// (X11 and evdev on one desktop) each press would arrive once per source, so one source is
// listened to at a time: the first that reports a key. Another takes over when it reports a
// key while the listened one has been silent for the hand-over time (the listened one does not
// see that keyboard, e.g. X11 under a Wayland session) or has stopped. The copies of one press
// arrive milliseconds apart, far within that time. A source whose device is grabbed
// (KeySource::exclusive) has no copies: its keys always pass and leave the choice alone.
class KeySourceHub {
public:
  KeySourceHub(std::vector<std::unique_ptr<KeySource>> sources, QObject *receiver,
               int handOverMs = 1000);
  ~KeySourceHub();

  // Starts what can start; false, after one line in the log, when nothing could.
  bool start();
  // Names of the sources that run.
  QStringList running() const;
  // One line for the start-up report: each running source with what it reads.
  QString report() const;

private:
  void keyPressed(int source, ReaderKey key);

  std::vector<std::unique_ptr<KeySource>> sources;
  std::vector<bool> started;
  QObject *receiver;
  const std::chrono::milliseconds handOver;
  std::mutex mutex; // the sources report from their own threads
  int chosen = -1;
  std::chrono::steady_clock::time_point chosenLastKey;
};

// The sources of this machine: X11 (XInput2), then evdev (/dev/input): every keyboard, or
// only the reader device when one is named (EvdevKeySource).
std::vector<std::unique_ptr<KeySource>> DefaultKeySources(const QString &readerDevice = QString());

// Starts the system-wide key sources once per process, posting to the application object;
// later calls do nothing. True when at least one source runs.
bool HookKB(const QString &readerDevice = QString());
// The started sources' report (KeySourceHub::report), empty before HookKB.
QString HookKBReport();
