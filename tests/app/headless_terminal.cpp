#include "headless_terminal.h"

#include "canteen_world.h"

#include <QFile>
#include <gtest/gtest.h>

HeadlessTerminal::HeadlessTerminal(const QString &dataSource) {
  QFile ini(home_.filePath("Hlasatel.ini"));
  EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write(("[Setup]\r\nKusPol=0\r\nFormat=#ident# - - #pocet# $ks\r\n"
             "VydFormat=jizvydano - #ident#\r\nUseDisp=0\r\nTermid=0\r\nDispCom=" +
             home_.filePath("no-display") + "\r\nDataSource=" + dataSource + "\r\n")
                .toLocal8Bit());
  ini.close();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ALSA_CONFIG_PATH", sound_.alsaConfigPath());
  program_.setProcessEnvironment(env);
  program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program_.start(HLASATEL_BINARY, {"--headless", "--home", home_.path()});
  EXPECT_TRUE(program_.waitForStarted(10000));
}

HeadlessTerminal::~HeadlessTerminal() {
  program_.terminate();
  if (!program_.waitForFinished(5000)) {
    program_.kill();
    program_.waitForFinished(5000);
  }
}

void HeadlessTerminal::read(const QString &code) {
  program_.write((code + "\n").toLocal8Bit());
  program_.waitForBytesWritten(1000);
}

QStringList HeadlessTerminal::heard() {
  return CanteenWorld::IdentsOf(
      DetectTones(SplitWavStreams(sound_.received()), CanteenWorld::ToneFrequencies()));
}

QString HeadlessTerminal::log() const {
  QFile file(home_.filePath("LOGS/hlasatel.log"));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll());
}
