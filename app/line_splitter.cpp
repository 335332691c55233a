/*
 * split cuts the bytes at line breaks into pending_, or counts them toward a line being dropped.
 * endLine hands each finished line to a callback with delivering_ set. Bytes or an end of stream
 * arriving during a callback wait in queued_ and finishQueued_, and deliverQueued drains them in
 * order once the outer call is back.
 */
#include "app/line_splitter.h"

#include <utility>

void LineSplitter::feed(QByteArrayView bytes) {
  if (delivering_) {
    queued_.append(bytes);
    return;
  }
  split(bytes);
  deliverQueued();
}

void LineSplitter::finish() {
  if (delivering_) {
    finishQueued_ = true;
    return;
  }
  // Ends a last line that had no line break, whether kept or being dropped; an empty remainder
  // delivers nothing.
  if (droppedLength_ >= 0 || !pending_.isEmpty())
    endLine();
  deliverQueued();
}

void LineSplitter::split(QByteArrayView bytes) {
  while (!bytes.isEmpty()) {
    const qsizetype lineBreak = bytes.indexOf('\n');
    const QByteArrayView piece = lineBreak < 0 ? bytes : bytes.first(lineBreak);
    if (droppedLength_ >= 0) {
      droppedLength_ += piece.size();
    } else if (pending_.size() + piece.size() > maxLineBytes_) {
      // With a limit of 1024, 1000 pending bytes plus a 30-byte piece make 1030, so the line is
      // dropped and counted from 1030.
      droppedLength_ = pending_.size() + piece.size();
      pending_.clear();
    } else {
      pending_.append(piece);
    }
    // Without a line break the bytes stay pending for the next feed.
    if (lineBreak < 0)
      return;
    endLine();
    bytes = bytes.sliced(lineBreak + 1);
  }
}

void LineSplitter::deliverQueued() {
  while (!queued_.isEmpty() || finishQueued_) {
    if (!queued_.isEmpty()) {
      // Split from a copy: callbacks during it queue into queued_ again.
      const QByteArray bytes = std::exchange(queued_, {});
      split(bytes);
    } else {
      finishQueued_ = false;
      // finish runs here with delivering_ false, so it ends the last line itself instead of
      // queuing again.
      finish();
    }
  }
}

void LineSplitter::endLine() {
  // The line leaves the buffer before the callback, which may feed the next bytes.
  const QByteArray line = std::exchange(pending_, {});
  const qint64 dropped = std::exchange(droppedLength_, -1);
  delivering_ = true;
  // Done clears delivering_ on every way out, including a throwing callback.
  struct Done {
    bool &flag;
    ~Done() { flag = false; }
  } done{delivering_};
  if (dropped >= 0) {
    if (onDropped)
      onDropped(dropped);
  } else if (onLine) {
    onLine(line);
  }
}
