/*
 * Runs the program with the given arguments and environment. A test can write its input, signal
 * it, time its end and read its standard error, which accumulates across calls. The destructor
 * kills it if it is still running.
 */
#include "program_process.h"

#include <QElapsedTimer>
#include <csignal>
#include <gtest/gtest.h>

ProgramProcess::ProgramProcess(const QStringList &args, const QProcessEnvironment &env) {
  process_.setProcessEnvironment(env);
  process_.start(HLASATEL_BINARY, args);
  EXPECT_TRUE(process_.waitForStarted(10000));
}

ProgramProcess::~ProgramProcess() {
  if (running()) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

void ProgramProcess::write(const QByteArray &input) {
  process_.write(input);
  process_.waitForBytesWritten(1000);
}

bool ProgramProcess::signal(int signalNumber) {
  // Uses POSIX kill, which takes any signal number; the result is also false when that call fails.
  return running() && ::kill(pid_t(process_.processId()), signalNumber) == 0;
}

int ProgramProcess::msUntilFinished(int timeoutMs) {
  QElapsedTimer elapsed;
  elapsed.start();
  if (running() && !process_.waitForFinished(timeoutMs))
    return -1;
  return int(elapsed.elapsed());
}

QString ProgramProcess::standardError() {
  stderr_ += process_.readAllStandardError();
  return QString::fromUtf8(stderr_);
}
