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

// Lets queued events through until the condition holds or the time is up; the condition's
// final value.
bool ProcessEventsUntil(const std::function<bool()> &condition, int ms = 10000);

// Runs the db service's script on the service's own folder: "kill" (SIGKILL, data kept) or
// "revive". True when it succeeded.
bool DbService(const char *action);

// Brings the shared database server back even when a test fails half-way.
struct ReviveDbAtEnd {
  ~ReviveDbAtEnd() { DbService("revive"); }
};

// The db service's server process, stopped (SIGSTOP) while this lives: it keeps its
// connections and answers nothing.
class FrozenServer {
public:
  FrozenServer();
  ~FrozenServer() { thaw(); }
  FrozenServer(const FrozenServer &) = delete;
  FrozenServer &operator=(const FrozenServer &) = delete;
  void thaw();

private:
  int pid_ = 0;
  bool allThreadsStopped() const;
};

// A TCP port on 127.0.0.1 whose connections the kernel accepts and nobody ever answers: a
// database server that has stopped responding.
class SilentListener {
public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener &) = delete;
  SilentListener &operator=(const SilentListener &) = delete;
  int port() const { return port_; }
  // An ODBC connection string to it through the test data source's MariaDB driver.
  QString connectionString() const;

private:
  int fd_ = -1;
  int port_ = 0;
};

// Checks the condition every 50 ms (without running events) until it holds, at most
// timeoutMs; returns whether it held.
bool PollUntil(const std::function<bool()> &condition, int timeoutMs);
