#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

// Splits a byte stream (standard input) into lines in bounded memory: each byte is looked at
// once, and a line longer than the limit is dropped as it streams in, reported with its
// length once its end arrives, instead of being collected whole.
//
// The callbacks may let events through (an announcement does), and so may feed the splitter
// again from inside a callback: such bytes are queued behind the ones being split, and the
// outermost call delivers every line, whole and in the order of the stream.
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

  // True while a callback runs; what is fed meanwhile waits for it to return.
  bool delivering() const { return delivering_; }

private:
  qsizetype maxLineBytes_;
  QByteArray pending_;        // the unfinished line
  qint64 droppedLength_ = -1; // bytes of the over-long line being dropped; -1 when none
  QByteArray queued_;         // bytes fed from inside a callback
  bool finishQueued_ = false; // finish() called from inside a callback
  bool delivering_ = false;

  void split(QByteArrayView bytes);
  void endLine();
  void deliverQueued();
};
