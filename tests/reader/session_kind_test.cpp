#include "qt_printers.h"
#include "reader/session_kind.h"

#include <gtest/gtest.h>

namespace {

TEST(SessionReport, TellsWhatXInput2CanSee) {
  const struct {
    const char *type, *wayland, *display;
    const char *starts;
  } cases[] = {
      // XWayland sets DISPLAY too: still a Wayland session.
      {"wayland", "wayland-0", ":0", "Wayland session"},
      {"", "wayland-0", ":0", "Wayland session"},
      {"wayland", "", "", "Wayland session"},
      {"x11", "", ":0", "X11 session (display :0)"},
      {"", "", ":99", "X11 session (display :99)"},
      {"tty", "", "", "no graphical session"},
  };
  for (const auto &c : cases) {
    const QString report =
        SessionReport(QString::fromLatin1(c.type), QString::fromLatin1(c.wayland),
                      QString::fromLatin1(c.display));
    EXPECT_TRUE(report.startsWith(QLatin1String(c.starts))) << report.toStdString();
  }
}

} // namespace
