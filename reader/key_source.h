#pragma once

#include "reader/reader_key.h"

#include <QString>
#include <functional>

// A system-wide source of key presses. Sources run their own thread and report through the
// callbacks from that thread.
class KeySource {
public:
  // One call per key press (not per release or auto-repeat), with the decoder's key for it.
  using KeyPressed = std::function<void(ReaderKey key)>;
  // The source has stopped for good (its connection was lost).
  using Stopped = std::function<void(const QString &why)>;

  virtual ~KeySource() = default;
  virtual QString name() const = 0;
  // What a started source reads (a display, devices), for the start-up report.
  virtual QString reads() const { return QString(); }
  // Its keys reach no other source (a device grabbed for this program), so they are never
  // copies of another source's presses. Asked from the source's own thread.
  virtual bool exclusive() const { return false; }
  // Starts watching; false with the reason in whyNot when the source cannot run here.
  virtual bool start(KeyPressed onKey, Stopped onStopped, QString *whyNot) = 0;
  // Stops the thread; no callback runs after it returns. Safe to call when not started.
  virtual void stop() = 0;
};
