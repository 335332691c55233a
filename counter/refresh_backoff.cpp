/*
 * Decides when a database refresh may retry, lengthening the wait only after failures that were
 * slow.
 */
#include "counter/refresh_backoff.h"

#include <algorithm>

bool RefreshBackoff::due(uint32_t now) const {
  // The unsigned difference stays right when the millisecond tick wraps past zero.
  return delay_ == 0 || uint32_t(now - lastStart_) >= delay_;
}

void RefreshBackoff::failed(uint32_t startedAt, uint32_t tookMs) {
  lastStart_ = startedAt;
  if (tookMs < kSlowFailure)
    delay_ = 0;
  else
    delay_ = delay_ == 0 ? kFirstDelay : std::min(delay_ * 2, kLongestDelay);
}
