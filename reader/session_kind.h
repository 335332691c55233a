#pragma once

#include <QString>

// What the system-wide key sources can see in the session the program runs in, for the
// start-up log. Under Wayland, XInput2 sees only keys typed into X clients (XWayland), while
// evdev reads every keyboard it may open.
QString SessionReport(const QString &sessionType, const QString &waylandDisplay,
                      const QString &display);
// The same for this process: XDG_SESSION_TYPE, WAYLAND_DISPLAY and DISPLAY.
QString SessionReport();
