#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <map>

// How one part of a counter is doing.
enum class PartState {
  Unknown, // not tried yet
  Ok,
  Off,    // switched off in the settings (a counter without a display)
  Failed, // its last use failed; detail says how
};

struct PartStatus {
  PartState state = PartState::Unknown;
  QString detail; // the last error's text, or what the part is (a port, a device)
};

// One counter's health as its status endpoint reports it: a plain value, filled by the
// counter's composition root from what its parts report (each part's last success or
// failure, the announcement's count) and read by the status server on every request.
struct CounterStatus {
  QString version;
  int termid = 0;
  QDateTime startedAt;
  PartStatus database;
  PartStatus display;
  PartStatus sound;
  PartStatus reader;
  QDateTime lastChipAt; // invalid until the first chip
  int announcementsToday = 0;
  std::map<QString, int> failuresToday; // by kind: "database", "display", "sound", "mark"...
};

// "ok", "off", "failed" or "unknown".
QString PartStateName(PartState state);
// The state of a name given by PartStateName; Unknown for any other text.
PartState PartStateFromName(const QString &name);

// The JSON of /status: version, termid, started, uptime_seconds, parts (database, display,
// sound, reader, each with state and detail), last_chip (ISO time or null),
// announcements_today and failures_today (kind: count).
QJsonObject StatusJson(const CounterStatus &status, const QDateTime &now);

// The Prometheus text format of /metrics.
QByteArray StatusMetrics(const CounterStatus &status, const QDateTime &now);
