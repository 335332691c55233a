/*
 * Picks one start-up log line from the session variables: a Wayland session is checked first, then
 * an X11 display, otherwise no graphical session.
 */
#include "reader/session_kind.h"

#include <QtGlobal>

QString SessionReport(const QString &sessionType, const QString &waylandDisplay,
                      const QString &display) {
  // A Wayland session may also set DISPLAY for XWayland, so Wayland is tested first; either
  // variable is enough to count.
  if (sessionType == QStringLiteral("wayland") || !waylandDisplay.isEmpty())
    return QStringLiteral("Wayland session: evdev reads the reader; X11 (XInput2) sees only "
                          "keys typed into X clients");
  if (!display.isEmpty())
    return QStringLiteral("X11 session (display %1): XInput2 sees every keyboard of the "
                          "display, evdev the keyboards it may open")
        .arg(display);
  return QStringLiteral("no graphical session: only evdev reads the reader");
}

QString SessionReport() {
  return SessionReport(qEnvironmentVariable("XDG_SESSION_TYPE"),
                       qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("DISPLAY"));
}
