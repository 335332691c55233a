// The display's part of the counter's status, read from a real display port: a pseudo-terminal,
// a device that does not exist, or none set.
#include "app/status_service.h"
#include "common/test_support.h"
#include "display/display_pok.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusServiceDisplay, TheStateFollowsTheDisplaysPortAndAnOutageCountsOnce) {
  const struct {
    QString port;
    PartState state;
    QString detail; // contained in the detail
    int failures;
  } cases[] = {
      {RequiredEnv("HLASATEL_PTY_A"), PartState::Ok, RequiredEnv("HLASATEL_PTY_A"), 0},
      {"/nonexistent/display", PartState::Failed, "not available", 1},
      {"", PartState::Off, "DispCom is not set", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.port.toStdString());
    TDisplayPok display;
    StatusService status(display);
    display.SetPort(c.port);
    for (int i = 0; i < 3; ++i) // the counter writes again and again
      display.WriteLine(1, QStringLiteral("Hlasatel"), daLeft, true);
    const CounterStatus snapshot = status.Snapshot();
    EXPECT_EQ(snapshot.display.state, c.state);
    EXPECT_TRUE(snapshot.display.detail.contains(c.detail))
        << snapshot.display.detail.toStdString();
    const auto failures = snapshot.failuresToday.find(QStringLiteral("display"));
    EXPECT_EQ(failures == snapshot.failuresToday.end() ? 0 : failures->second, c.failures);
  }
}

} // namespace
