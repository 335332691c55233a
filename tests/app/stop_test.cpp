// How a requested stop ends the program: the event loop ends when no announcement runs, and a
// stop that cannot end the loop in time ends the process after its last words.
#include "app/stop_deadline.h"
#include "app/stop_when_idle.h"
#include "data/log_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(StopWhenIdle, QuitsOnceNoAnnouncementRuns) {
  const struct {
    const char *name;
    bool announcingAtRequest;
    std::vector<bool> changesAfter; // announcing true/false, in order
    int quitsBeforeChanges;
    int quitsAfterChanges;
  } cases[] = {
      {"idle", false, {}, 1, 1},
      {"announcing, then it ends", true, {false}, 0, 1},
      {"announcing, a queued code keeps it busy", true, {true, false}, 0, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    bool announcing = c.announcingAtRequest;
    int quits = 0;
    StopWhenIdle stop([&] { return announcing; }, [&] { ++quits; });
    stop.AnnouncingChanged(false); // before any request: no stop
    EXPECT_EQ(quits, 0);
    stop.Request();
    EXPECT_EQ(quits, c.quitsBeforeChanges);
    for (const bool change : c.changesAfter) {
      announcing = change;
      stop.AnnouncingChanged(change);
      if (change) {
        EXPECT_EQ(quits, c.quitsBeforeChanges) << "not while announcing";
      }
    }
    EXPECT_EQ(quits, c.quitsAfterChanges);
  }
}

TEST(StopDeadline, EndsAStuckProcessWithStatusZeroAfterItsLastWords) {
  QTemporaryDir dir;
  const QString log = dir.filePath("LOGS/qVoice.log");
  EXPECT_EXIT(
      {
        LogFailure(log, "down", "record: down");
        LogFailure(log, "down", "record: down");
        StopDeadline deadline(100, EndAllFailureRuns);
        deadline.arm();
        std::this_thread::sleep_for(std::chrono::seconds(30)); // the GUI thread stuck
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("#REPEATED : 1 more times"));
}

TEST(StopDeadline, NotArmedOrEndedInTimeDoesNothing) {
  int lastWords = 0;
  {
    StopDeadline unarmed(10, [&] { ++lastWords; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  {
    StopDeadline armed(10000, [&] { ++lastWords; });
    armed.arm();
  } // the program ended in time
  EXPECT_EQ(lastWords, 0);
}

} // namespace
