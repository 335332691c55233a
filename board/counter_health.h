#pragma once

#include <QJsonObject>
#include <QString>

// How the board shows one counter.
enum class HealthLevel { Green, Amber, Red };

struct CounterHealth {
  HealthLevel level = HealthLevel::Green;
  QString reason; // Czech, for the kitchen screen
};

// "green", "amber" or "red".
QString HealthLevelName(HealthLevel level);

// The health of a counter from its /status JSON: red when its database or reader failed (it
// cannot serve), amber when its display or sound failed (it serves, but the diner does not
// see or hear it), green otherwise. The reason names every failed part with its detail.
CounterHealth HealthOfStatus(const QJsonObject &status);

// The health of a counter whose /status could not be read: red, with why.
CounterHealth HealthOfUnreachable(const QString &error);
