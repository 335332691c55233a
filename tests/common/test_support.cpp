#include "common/test_support.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

QString RequiredEnv(const char *name) {
  const QString value = qEnvironmentVariable(name);
  EXPECT_FALSE(value.isEmpty()) << name << " is not set; is the test run by ctest?";
  return value;
}

bool DbService(const char *action) {
  QProcess process;
  process.start(RequiredEnv("HLASATEL_DB_SCRIPT"),
                {QString::fromUtf8(action), RequiredEnv("HLASATEL_DB_SERVICE_DIR")});
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished(5000);
    return false;
  }
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PollUntil(const std::function<bool()> &condition, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    if (condition())
      return true;
    QThread::msleep(50);
  }
  return condition();
}
