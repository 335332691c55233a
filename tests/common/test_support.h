#pragma once

#include "data/clock.h"
#include "data/message_box.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <vector>

// Records message boxes instead of showing them, while it lives.
class RecordingMessageBoxes : public MessageBoxes {
public:
  struct Box {
    QString text;
    int kind;
  };

  RecordingMessageBoxes() { SetMessageBoxes(this); }
  ~RecordingMessageBoxes() override { SetMessageBoxes(nullptr); }

  void show(const QString &text, int kind) override { boxes.push_back({text, kind}); }

  std::vector<Box> boxes;
};

// A clock that moves only when told to (sleeping moves it too), while it lives.
class ManualClock : public Clock {
public:
  explicit ManualClock(uint32_t start = 0) : now(start) { SetAppClock(this); }
  ~ManualClock() override { SetAppClock(nullptr); }

  uint32_t tickCount() override { return now; }
  void sleep(uint32_t milliseconds) override { now += milliseconds; }
  void advance(uint32_t milliseconds) { now += milliseconds; }

  uint32_t now;
};

// The environment variable's value; the test fails (and returns empty) when it is unset.
QString RequiredEnv(const char *name);

// Pumps the Qt event loop until `done` holds or `ms` have passed; returns `done()`.
bool WaitFor(const std::function<bool()> &done, int ms = 10000);
