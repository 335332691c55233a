#pragma once

#include "qt_printers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <functional>

// The main window's reader configuration: a disabled line for "[" and the chip line for ";".
inline const QStringList kMainWindowConf = {QStringLiteral("[,],12,tzcip,500,F,F"),
                                            QStringLiteral(";, ,11,tzcip,500,F,T")};

// Lets queued events through until the condition holds or the time is up; the condition's
// final value.
inline bool ProcessEventsUntil(const std::function<bool()> &condition, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return condition();
}
