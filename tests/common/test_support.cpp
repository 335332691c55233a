#include "common/test_support.h"

#include <gtest/gtest.h>

QString RequiredEnv(const char *name) {
  const QString value = qEnvironmentVariable(name);
  EXPECT_FALSE(value.isEmpty()) << name << " is not set; is the test run by ctest?";
  return value;
}
