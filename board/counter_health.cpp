/*
 * Turns a counter's /status JSON into a level and a Czech reason. Each rule looks up its part
 * under "parts", and only a Failed state counts. The worst level among the failed parts wins.
 */
#include "board/counter_health.h"

#include "status/counter_status.h"

#include <QStringList>

// A value outside the three cases falls through to "green".
QString HealthLevelName(HealthLevel level) {
  switch (level) {
  case HealthLevel::Amber:
    return QStringLiteral("amber");
  case HealthLevel::Red:
    return QStringLiteral("red");
  case HealthLevel::Green:
    break;
  }
  return QStringLiteral("green");
}

CounterHealth HealthOfStatus(const QJsonObject &status) {
  const struct {
    const char *part;
    const char *caption;
    HealthLevel level;
  } rules[] = {{"database", "databáze", HealthLevel::Red},
               {"reader", "čtečka", HealthLevel::Red},
               {"display", "displej", HealthLevel::Amber},
               {"sound", "zvuk", HealthLevel::Amber}};
  const QJsonObject parts = status.value(QStringLiteral("parts")).toObject();
  CounterHealth health;
  QStringList reasons;
  for (const auto &rule : rules) {
    const QJsonObject part = parts.value(QString::fromLatin1(rule.part)).toObject();
    if (PartStateFromName(part.value(QStringLiteral("state")).toString()) != PartState::Failed)
      continue;
    // Relies on the enum order Green < Amber < Red. A failed display and a failed reader together
    // give Red.
    health.level = std::max(health.level, rule.level);
    const QString detail = part.value(QStringLiteral("detail")).toString();
    // Gives, for example, "displej: no device; zvuk", where a part without detail shows only its
    // caption.
    reasons << QString::fromUtf8(rule.caption) + (detail.isEmpty() ? QString() : ": " + detail);
  }
  // "v pořádku" is used only when no rule's part is Failed.
  health.reason =
      reasons.isEmpty() ? QStringLiteral("v pořádku") : reasons.join(QStringLiteral("; "));
  return health;
}

CounterHealth HealthOfUnreachable(const QString &error) {
  return {HealthLevel::Red, QStringLiteral("nedostupný: ") + error};
}
