#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

// Splits a byte stream (standard input) into lines in bounded memory: each byte is looked at
// once, and a line longer than the limit is dropped as it streams in, reported with its
// length once its end arrives, instead of being collected whole.
class LineSplitter {
public:
  explicit LineSplitter(qsizetype maxLineBytes) : maxLineBytes_(maxLineBytes) {}

  // Called for every complete line, without its line break.
  std::function<void(const QByteArray &line)> onLine;
  // Called for every line that was longer than the limit, with its length in bytes.
  std::function<void(qint64 length)> onDropped;

  void feed(QByteArrayView bytes);
  // End of the stream: an unfinished last line counts as a line.
  void finish();

private:
  qsizetype maxLineBytes_;
  QByteArray pending_;
  qint64 droppedLength_ = -1; // bytes of the over-long line being dropped; -1 when none

  void endLine();
};
