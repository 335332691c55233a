/*
 * Checks CountsDisplayRows, which lays course counts on two display rows in turn (first, second,
 * first, and so on), each as "course:count " with the count zero-padded to four digits and kept
 * whole when longer; a row with no course is an empty string.
 */
#include "counter/counts_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(CountsRules, DisplayRowsByTable) {
  const struct {
    const char *name;
    std::vector<CourseCount> counts;
    CountsRows expected;
  } cases[] = {
      {"no courses", {}, {"", ""}},
      {"one course on row 1", {{"1", "7"}}, {"1:0007 ", ""}},
      {"courses alternate between the rows",
       {{"1", "12"}, {"2", "0"}, {"3", "345"}},
       {"1:0012 3:0345 ", "2:0000 "}},
      {"a long count is kept whole", {{"4", "123456"}}, {"4:123456 ", ""}},
      {"an empty count pads to zeros", {{"5", ""}}, {"5:0000 ", ""}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CountsDisplayRows(c.counts), c.expected) << c.name;
}

} // namespace
