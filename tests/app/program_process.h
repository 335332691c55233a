#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The program itself (HLASATEL_BINARY) as a child process, its standard error kept.
class ProgramProcess {
public:
  explicit ProgramProcess(const QStringList &args, const QProcessEnvironment &env =
                                                       QProcessEnvironment::systemEnvironment());
  ~ProgramProcess();

  void write(const QByteArray &input);
  // Sends the signal; false when the program is not running.
  bool signal(int signalNumber);
  // Milliseconds until the program ended, -1 when it is still running after timeoutMs.
  int msUntilFinished(int timeoutMs);
  bool running() const { return process_.state() != QProcess::NotRunning; }
  bool exitedNormally() const { return process_.exitStatus() == QProcess::NormalExit; }
  int exitCode() const { return process_.exitCode(); }
  QString standardError();

private:
  QProcess process_;
  QByteArray stderr_;
};
