#include "app/line_splitter.h"

void LineSplitter::feed(QByteArrayView bytes) {
  while (!bytes.isEmpty()) {
    const qsizetype lineBreak = bytes.indexOf('\n');
    const QByteArrayView piece = lineBreak < 0 ? bytes : bytes.first(lineBreak);
    if (droppedLength_ >= 0) {
      droppedLength_ += piece.size();
    } else if (pending_.size() + piece.size() > maxLineBytes_) {
      droppedLength_ = pending_.size() + piece.size();
      pending_.clear();
    } else {
      pending_.append(piece);
    }
    if (lineBreak < 0)
      return;
    endLine();
    bytes = bytes.sliced(lineBreak + 1);
  }
}

void LineSplitter::finish() {
  if (droppedLength_ >= 0 || !pending_.isEmpty())
    endLine();
}

void LineSplitter::endLine() {
  if (droppedLength_ >= 0) {
    if (onDropped)
      onDropped(droppedLength_);
  } else if (onLine) {
    onLine(pending_);
  }
  pending_.clear();
  droppedLength_ = -1;
}
