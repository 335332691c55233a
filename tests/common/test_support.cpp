#include "common/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

QString RequiredEnv(const char *name) {
  const QString value = qEnvironmentVariable(name);
  EXPECT_FALSE(value.isEmpty()) << name << " is not set; is the test run by ctest?";
  return value;
}

bool WaitFor(const std::function<bool()> &done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
