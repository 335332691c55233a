#include "common/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

QString RequiredEnv(const char *name) {
  const QString value = qEnvironmentVariable(name);
  EXPECT_FALSE(value.isEmpty()) << name << " is not set; is the test run by ctest?";
  return value;
}

bool ProcessEventsUntil(const std::function<bool()> &condition, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return condition();
}
