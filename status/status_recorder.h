#pragma once

#include "status/counter_status.h"

#include <QMutex>

// Keeps a counter's CounterStatus as its parts report to it, from any thread (the audio
// workers report from theirs), and hands out copies for the status server. The counts "today"
// start again at the first report or snapshot of a new day.
//
// Wiring: the composition root creates one recorder with the version, Termid and start time,
// tells it each part's outcome (setPart after every database call, display write, playback
// and reader start), each chip read, each announcement and each failure by kind, and gives
// the StatusServer [&recorder] { return recorder.snapshot(QDateTime::currentDateTime()); }.
class StatusRecorder {
public:
  enum class Part { Database, Display, Sound, Reader };

  StatusRecorder(QString version, int termid, QDateTime startedAt);

  void setTermid(int termid);
  void setPart(Part part, PartState state, const QString &detail = {});
  void chipRead(const QDateTime &when);
  void announced(const QDateTime &when);
  void failed(const QString &kind, const QDateTime &when);

  CounterStatus snapshot(const QDateTime &now);

private:
  // Starts the day's counts again when when is on a later day than the last report.
  void rollDay(const QDateTime &when);

  mutable QMutex mutex_;
  CounterStatus status_;
  QDate day_;
};
