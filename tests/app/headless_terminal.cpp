/*
 * Starts one headless program with fixed phrase settings and no display, then reads back what it
 * spoke by mapping the detected tones to clip identifiers.
 */
#include "headless_terminal.h"

#include "canteen_world.h"

#include <QFile>

HeadlessTerminal::HeadlessTerminal(const QString &dataSource) {
  program_.start({"KusPol=0", "Format=#ident# - - #pocet# $ks", "VydFormat=jizvydano - #ident#",
                  "UseDisp=0", "Termid=0", "DispCom=" + program_.inHome("no-display"),
                  "DataSource=" + dataSource});
}

QStringList HeadlessTerminal::heard() {
  return CanteenWorld::IdentsOf(
      DetectTones(SplitWavStreams(program_.sound()), CanteenWorld::ToneFrequencies()));
}

QString HeadlessTerminal::log() const {
  QFile file(program_.inHome("LOGS/hlasatel.log"));
  // An empty result when no log file exists yet.
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll());
}
