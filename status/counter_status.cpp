/*
 * Renders a CounterStatus two ways: as the JSON object of the status endpoint and as Prometheus
 * text metrics. Both walk the same kParts table, which reaches each part through a pointer to
 * member, so the parts appear under the same names in both outputs. Uptime comes from startedAt
 * and the caller's now. It is 0 when the start time is invalid.
 */
#include "status/counter_status.h"

#include <QJsonValue>
#include <array>

namespace {

struct NamedPart {
  const char *name;
  const PartStatus CounterStatus::*part;
};

// Pointers to members let a single loop read each part and pair it with its output name.
constexpr std::array<NamedPart, 4> kParts{{{"database", &CounterStatus::database},
                                           {"display", &CounterStatus::display},
                                           {"sound", &CounterStatus::sound},
                                           {"reader", &CounterStatus::reader}}};

// Every state, in the order used both for the metric lines and for the PartStateFromName lookup.
constexpr std::array<PartState, 4> kStates{PartState::Unknown, PartState::Ok, PartState::Off,
                                           PartState::Failed};

qint64 UptimeSeconds(const CounterStatus &status, const QDateTime &now) {
  // The result is clamped at 0, so a now earlier than startedAt gives 0, not a negative uptime.
  return status.startedAt.isValid() ? std::max<qint64>(0, status.startedAt.secsTo(now)) : 0;
}

// A label value of the text format: backslash, double quote and line feed escaped.
QByteArray LabelValue(const QString &text) {
  QByteArray out;
  // The loop works on UTF-8 bytes. Multi-byte characters pass through unchanged, because none of
  // their bytes equals an ASCII character. For example, a"b becomes a\"b, and a line feed becomes
  // the two characters \n.
  for (char c : text.toUtf8()) {
    if (c == '\\' || c == '"')
      out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

void Metric(QByteArray &out, const char *name, const char *type, const char *help) {
  // Each metric's HELP and TYPE lines come before its samples.
  out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

} // namespace

QString PartStateName(PartState state) {
  switch (state) {
  case PartState::Ok:
    return QStringLiteral("ok");
  case PartState::Off:
    return QStringLiteral("off");
  case PartState::Failed:
    return QStringLiteral("failed");
  case PartState::Unknown:
    break;
  }
  return QStringLiteral("unknown");
}

PartState PartStateFromName(const QString &name) {
  // The match is exact and case-sensitive, so "OK" gives Unknown.
  for (PartState state : kStates)
    if (PartStateName(state) == name)
      return state;
  return PartState::Unknown;
}

QJsonObject StatusJson(const CounterStatus &status, const QDateTime &now) {
  QJsonObject parts;
  for (const NamedPart &named : kParts) {
    const PartStatus &part = status.*named.part;
    parts[QString::fromLatin1(named.name)] =
        QJsonObject{{"state", PartStateName(part.state)}, {"detail", part.detail}};
  }
  QJsonObject failures;
  // The kinds come out in std::map order, that is, sorted.
  for (const auto &[kind, count] : status.failuresToday)
    failures[kind] = count;
  return QJsonObject{
      {"version", status.version},
      {"termid", status.termid},
      {"started", status.startedAt.isValid() ? QJsonValue(status.startedAt.toString(Qt::ISODate))
                                             : QJsonValue()},
      {"uptime_seconds", UptimeSeconds(status, now)},
      {"parts", parts},
      {"last_chip", status.lastChipAt.isValid()
                        ? QJsonValue(status.lastChipAt.toString(Qt::ISODate))
                        : QJsonValue()},
      {"announcements_today", status.announcementsToday},
      {"failures_today", failures},
  };
}

QByteArray StatusMetrics(const CounterStatus &status, const QDateTime &now) {
  QByteArray out;
  Metric(out, "hlasatel_info", "gauge", "The counter's version and terminal number.");
  out += "hlasatel_info{version=\"" + LabelValue(status.version) + "\",termid=\"" +
         QByteArray::number(status.termid) + "\"} 1\n";
  Metric(out, "hlasatel_uptime_seconds", "gauge", "Seconds since the counter started.");
  out += "hlasatel_uptime_seconds " + QByteArray::number(UptimeSeconds(status, now)) + '\n';
  Metric(out, "hlasatel_part_state", "gauge",
         "1 for the state each part is in (database, display, sound, reader).");
  // Writes four lines per part, sixteen in all, and only the part's current state gets 1. For
  // example, a failed sound part gives state="failed" 1 and 0 for the other three states.
  for (const NamedPart &named : kParts)
    for (PartState state : kStates)
      out += QByteArray("hlasatel_part_state{part=\"") + named.name + "\",state=\"" +
             PartStateName(state).toLatin1() + "\"} " +
             ((status.*named.part).state == state ? "1" : "0") + '\n';
  // The whole metric, HELP and TYPE lines included, is left out until the first chip is read.
  if (status.lastChipAt.isValid()) {
    Metric(out, "hlasatel_last_chip_timestamp_seconds", "gauge",
           "Unix time of the last chip read.");
    out += "hlasatel_last_chip_timestamp_seconds " +
           QByteArray::number(status.lastChipAt.toSecsSinceEpoch()) + '\n';
  }
  Metric(out, "hlasatel_announcements_today", "gauge", "Announcements made today.");
  out += "hlasatel_announcements_today " + QByteArray::number(status.announcementsToday) + '\n';
  Metric(out, "hlasatel_failures_today", "gauge", "Failures today by kind.");
  // With no failures, only the HELP and TYPE lines are written.
  for (const auto &[kind, count] : status.failuresToday)
    out += "hlasatel_failures_today{kind=\"" + LabelValue(kind) + "\"} " +
           QByteArray::number(count) + '\n';
  return out;
}
