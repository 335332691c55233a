// The spacing of counts refreshes while the database does not answer.
#include "counter/refresh_backoff.h"

#include <gtest/gtest.h>

namespace {

TEST(RefreshBackoffTest, SlowFailuresSpaceTriesOutFastOnesDoNot) {
  RefreshBackoff backoff;
  EXPECT_TRUE(backoff.due(0));
  // Each row: a try at tick `start` that failed after `took` ms, and the wait that follows.
  const struct {
    uint32_t start, took, delay;
  } failures[] = {
      {0, 5000, 10000},      {10000, 5000, 20000},  {30000, 5000, 40000},
      {70000, 5000, 60000},  {130000, 5000, 60000}, // at most a minute
      {190000, 20, 0},                              // refused at once: no reason to wait
      {200000, 5000, 10000},                        // slow again: from the start
  };
  for (const auto &f : failures) {
    SCOPED_TRACE(f.start);
    ASSERT_TRUE(backoff.due(f.start));
    backoff.failed(f.start, f.took);
    EXPECT_EQ(backoff.delay(), f.delay);
    if (f.delay > 0) {
      EXPECT_FALSE(backoff.due(f.start + f.delay - 1));
    }
    EXPECT_TRUE(backoff.due(f.start + f.delay));
  }
  backoff.succeeded();
  EXPECT_TRUE(backoff.due(200001));

  // The tick count may wrap between two tries.
  backoff.failed(0xFFFFF000u, 5000);
  EXPECT_FALSE(backoff.due(0x00001000u));
  EXPECT_TRUE(backoff.due(0xFFFFF000u + 10000));
}

} // namespace
