/*
 * Sends display log lines to a sink that can be replaced, held in a function-local static, or to
 * qWarning.
 */
#include "display/display_log.h"

#include <QDebug>

namespace {

DisplayLogSink &Sink() {
  static DisplayLogSink sink;
  return sink;
}

} // namespace

void SetDisplayLogSink(DisplayLogSink sink) { Sink() = std::move(sink); }

void DisplayLog(const QString &line) {
  if (Sink())
    Sink()(line);
  else
    qWarning().noquote() << line;
}
