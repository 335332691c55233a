/*
 * Keeps one CounterStatus behind a mutex that every setter and snapshot takes. The chip,
 * announcement and failure reports and snapshot first pass their time to rollDay, so the day's
 * counts start again once a later date appears. snapshot returns the status under that same lock.
 */
#include "status/status_recorder.h"

StatusRecorder::StatusRecorder(QString version, int termid, QDateTime startedAt)
    : day_(startedAt.date()) {
  status_.version = std::move(version);
  status_.termid = termid;
  status_.startedAt = std::move(startedAt);
}

void StatusRecorder::setTermid(int termid) {
  const QMutexLocker lock(&mutex_);
  status_.termid = termid;
}

void StatusRecorder::setPart(Part part, PartState state, const QString &detail) {
  const QMutexLocker lock(&mutex_);
  // The array follows Part's enumerators in order, Database, Display, Sound, Reader, because the
  // enum's value indexes it: Part::Sound is 2 and picks &status_.sound.
  PartStatus *const parts[] = {&status_.database, &status_.display, &status_.sound,
                               &status_.reader};
  *parts[int(part)] = {state, detail};
}

void StatusRecorder::chipRead(const QDateTime &when) {
  const QMutexLocker lock(&mutex_);
  rollDay(when);
  status_.lastChipAt = when;
}

void StatusRecorder::announced(const QDateTime &when) {
  const QMutexLocker lock(&mutex_);
  rollDay(when);
  ++status_.announcementsToday;
}

void StatusRecorder::failed(const QString &kind, const QDateTime &when) {
  const QMutexLocker lock(&mutex_);
  rollDay(when);
  ++status_.failuresToday[kind];
}

CounterStatus StatusRecorder::snapshot(const QDateTime &now) {
  const QMutexLocker lock(&mutex_);
  rollDay(now);
  return status_;
}

void StatusRecorder::rollDay(const QDateTime &when) {
  // A time on the same or an earlier date leaves the counts alone, so a report with an older time
  // never resets them.
  if (when.date() <= day_)
    return;
  day_ = when.date();
  status_.announcementsToday = 0;
  status_.failuresToday.clear();
}
