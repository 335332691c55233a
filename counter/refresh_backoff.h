#pragma once

#include <cstdint>

// When a periodic refresh may try the database again after failures. A failure that kept
// the caller waiting (the server did not answer within the connection's timeouts) pushes
// the next try out: 10 s, then 20, 40 and at most 60 s after the start of the failed try. A
// failure that came back at once (server refused, SQL error) costs nothing, so it leaves
// the refresh on its normal cadence. Times are tick counts in milliseconds, compared by
// unsigned difference.
class RefreshBackoff {
public:
  static constexpr uint32_t kFirstDelay = 10000;
  static constexpr uint32_t kLongestDelay = 60000;
  // A failure that took this long counts as one that kept the caller waiting.
  static constexpr uint32_t kSlowFailure = 1000;

  // May a refresh start at tick now?
  bool due(uint32_t now) const;
  // The try that started at tick startedAt failed after tookMs milliseconds.
  void failed(uint32_t startedAt, uint32_t tookMs);
  void succeeded() { delay_ = 0; }
  // Milliseconds after the failed try's start before the next may run (0: no wait).
  uint32_t delay() const { return delay_; }

private:
  uint32_t delay_ = 0;
  uint32_t lastStart_ = 0;
};
