/*
 * Runs the program headless as a child in its own temporary folder. start() writes the settings
 * and launches it with the capture's ALSA configuration. read() types codes on its standard input,
 * and errors() accumulates its standard error.
 */
#include "headless_program.h"

#include <QFile>
#include <gtest/gtest.h>

HeadlessProgram::~HeadlessProgram() {
  program_.terminate();
  // Terminates first, and kills only if the program has not ended within five seconds.
  if (!program_.waitForFinished(5000)) {
    program_.kill();
    program_.waitForFinished(5000);
  }
}

void HeadlessProgram::start(const QStringList &setup, const QStringList &env, bool readErrors) {
  QFile ini(inHome("Hlasatel.ini"));
  EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write(("[Setup]\r\n" + setup.join("\r\n") + "\r\n").toLocal8Bit());
  ini.close();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("ALSA_CONFIG_PATH", sound_.alsaConfigPath());
  for (const QString &entry : env)
    environment.insert(entry.section('=', 0, 0), entry.section('=', 1));
  program_.setProcessEnvironment(environment);
  if (!readErrors)
    program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program_.start(HLASATEL_BINARY, {"--headless", "--home", home_.path()});
  EXPECT_TRUE(program_.waitForStarted(10000));
}

void HeadlessProgram::read(const QString &code) {
  program_.write((code + "\n").toLocal8Bit());
  program_.waitForBytesWritten(1000);
}

QString HeadlessProgram::errors() {
  errors_ += QString::fromLocal8Bit(program_.readAllStandardError());
  return errors_;
}
