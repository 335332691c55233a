#pragma once

#include "app/line_splitter.h"
#include "data/message_box.h"

#include <QByteArray>
#include <QObject>
#include <memory>

class ChipReader;
class QSocketNotifier;
class Tdat;

// Message boxes of a run without windows: each one a line on standard error and a record in
// LOGS/hlasatel.log of the program folder.
class HeadlessMessageBoxes : public MessageBoxes {
public:
  void show(const QString &text, int kind) override;
};

// The serving counter without windows: the chip reader through the system-wide key sources,
// and every line typed on standard input announced as a chip code, as typed (trimmed). A
// line longer than kMaxInputLineBytes is dropped with a line in LOGS/hlasatel.log.
inline constexpr qsizetype kMaxInputLineBytes = 1024;

class HeadlessCounter : public QObject {
  Q_OBJECT
public:
  HeadlessCounter(Tdat &dat, int inputFd = 0);
  ~HeadlessCounter() override;

  // Starts the reader; false when no system-wide key source could start (standard input
  // still works).
  bool Start();

private:
  void readInput();

  Tdat &dat;
  int inputFd_;
  std::unique_ptr<ChipReader> klav_;
  QSocketNotifier *notifier_ = nullptr;
  LineSplitter lines_;
};
