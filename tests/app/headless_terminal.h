#pragma once

#include "headless_program.h"

#include <QStringList>

// One serving terminal for tests: `hlasatel --headless` in a program folder of its own,
// reading codes from its standard input, its sound played into its own FIFO. Phrases use the
// canteen world's clips: "#ident# - - #pocet# $ks" for an item handed out now,
// "jizvydano - #ident#" for one handed out before.
class HeadlessTerminal {
public:
  // dataSource: the DataSource setting (one data source or a comma list).
  explicit HeadlessTerminal(const QString &dataSource);

  void read(const QString &code) { program_.read(code); }
  // The clip identifiers heard so far, in order.
  QStringList heard();
  // The program's own log (LOGS/hlasatel.log).
  QString log() const;

private:
  HeadlessProgram program_;
};
