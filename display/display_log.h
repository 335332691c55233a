#pragma once

#include <QString>
#include <functional>

// Where the display driver's log lines go: qWarning unless the program installs a sink.
using DisplayLogSink = std::function<void(const QString &line)>;

// Installs a sink; an empty one restores qWarning.
void SetDisplayLogSink(DisplayLogSink sink);
void DisplayLog(const QString &line);
