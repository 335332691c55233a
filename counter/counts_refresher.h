#pragma once

// The counts of the terminal's courses on the customer display while nobody is served: once
// when the counter has been idle a while, and on every tick of a timer, never while codes are
// announced. The counts may be read elsewhere (another thread) and arrive later: a code read
// meanwhile is announced at once, and counts that arrive after an announcement has begun are
// not shown.

#include "counter/counts_rules.h"
#include "counter/refresh_backoff.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CustomerDisplay;

// Where the counts come from.
class CountsSource {
public:
  virtual ~CountsSource() = default;
  // True when a data source is set at all.
  virtual bool Configured() const = 0;
  // True while the server is known to answer (a connection to it is open).
  virtual bool Connected() const = 0;
  using Answer = std::optional<std::vector<CourseCount>>;
  // Reads the counts of the terminal's courses, the filter condition (may be empty) applied,
  // and hands them to done on the caller's thread, at once or later, with the milliseconds
  // the reading itself took; nothing when they could not be read. The failure is logged, and
  // shown unless quiet, before done runs. done is called exactly once.
  virtual void Read(int termid, const QString &filter, bool quiet,
                    std::function<void(Answer, uint32_t tookMs)> done) = 0;
};

// What a refresh reads from the settings.
struct CountsSettings {
  int termid = 0; // 0: this terminal shows no counts
  QString filter;
};

class CountsRefresher {
public:
  // The idle refresh waits this long after the last one (or the start).
  static constexpr uint32_t kIdleDelayMs = 5500;
  // The timer's period.
  static constexpr int kTimerMs = 10000;

  CountsRefresher(CountsSource &source, CustomerDisplay &display, std::function<uint32_t()> now,
                  std::function<CountsSettings()> settings);

  // At start-up: the idle refresh due kIdleDelayMs from now, the timer's on.
  void Start();
  // The program is about to wait for events.
  void Idle();
  // The timer's tick.
  void Tick();
  // Codes are announced (true) or the last one is done (false): the counts stay off meanwhile
  // and come back at the next idle moment.
  void AnnouncingChanged(bool announcing);
  // Clears the display and starts reading the counts, shown when they arrive. False when
  // nothing was started: a refresh is running, no data source is set, or the server did not
  // answer lately and the next try is not due yet (RefreshBackoff). Shows nothing and is true
  // with terminal 0. Counts that could not be read leave the display cleared.
  bool Refresh();
  // A refresh has been started and its counts have not arrived yet.
  bool Running() const { return running_; }
  // Whether the last refresh that finished showed its counts (or had none to show).
  bool LastSucceeded() const { return !failing_; }

  // An idle moment will refresh (once the delay has passed).
  bool IdleDue() const { return idleDue_; }
  // The timer's ticks refresh.
  bool TimerOn() const { return timerOn_; }

private:
  enum class Origin { Idle, Other };
  bool Refresh(Origin origin);
  void Arrived(Origin origin, const CountsSource::Answer &counts, uint32_t startedAt,
               uint32_t tookMs);

  CountsSource &source_;
  CustomerDisplay &display_;
  std::function<uint32_t()> now_;
  std::function<CountsSettings()> settings_;
  uint32_t lastIdleRefresh_ = 0;
  bool idleDue_ = false;
  bool timerOn_ = false;
  bool running_ = false;
  // An announcement has begun since the running refresh started: its counts are not shown.
  bool overtaken_ = false;
  bool failing_ = false;
  RefreshBackoff backoff_;
};
