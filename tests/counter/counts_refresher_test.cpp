// The counts between diners over a table source and a recording display: which events
// refresh, clear or leave the display alone.
#include "counter/counts_refresher.h"

#include "counter/announcement.h"

#include <gtest/gtest.h>

namespace {

class TableCounts : public CountsSource {
public:
  bool configured = true;
  bool connected = true;
  bool failing = false;
  QStringList reads; // "termid filter quiet"
  bool Configured() const override { return configured; }
  bool Connected() const override { return connected; }
  std::optional<std::vector<CourseCount>> Read(int termid, const QString &filter,
                                               bool quiet) override {
    reads << QStringLiteral("%1 %2 %3").arg(termid).arg(filter).arg(quiet ? "quiet" : "shown");
    if (failing)
      return std::nullopt;
    return std::vector<CourseCount>{{"1", "12"}, {"2", "0"}};
  }
};

class RecordingDisplay : public CustomerDisplay {
public:
  QStringList writes;
  void Clear() override { writes << "clear"; }
  void WriteRow(int row, const QString &text) override {
    writes << QString::number(row) + ':' + text;
  }
};

const QStringList kShown{"1:1:0012 ", "2:2:0000 "};

class CountsRefresherTest : public ::testing::Test {
protected:
  TableCounts source;
  RecordingDisplay display;
  uint32_t now = 1000;
  CountsSettings settings{9, "AND x"};
  CountsRefresher counts{source, display, [this] { return now; }, [this] { return settings; }};

  // Runs one event and gives what the display received meanwhile.
  QStringList after(const std::function<void()> &event) {
    display.writes.clear();
    event();
    return display.writes;
  }
};

TEST_F(CountsRefresherTest, EventsOfTheEventLoopInOrder) {
  const auto idle = [this] { counts.Idle(); };
  const auto tick = [this] { counts.Tick(); };
  const QStringList cleared{"clear"};
  const QStringList refreshedIdle = cleared + cleared + kShown;
  const QStringList refreshedTick = cleared + kShown;
  const struct {
    const char *what;
    uint32_t at;
    std::function<void()> event;
    QStringList shown;
  } steps[] = {
      {"before Start nothing is due", 900000, idle, {}},
      {"tick before Start", 900000, tick, {}},
      {"start", 1000, [this] { counts.Start(); }, {}},
      {"idle 5.5 s after the start: not yet", 6500, idle, {}},
      {"idle a moment later", 6501, idle, refreshedIdle},
      {"idle once only", 70000, idle, {}},
      {"the timer refreshes without the idle clearing", 70000, tick, refreshedTick},
      {"announcing", 71000, [this] { counts.AnnouncingChanged(true); }, {}},
      {"no tick while announcing", 80000, tick, {}},
      {"no idle while announcing", 90000, idle, {}},
      {"announcing done", 90000, [this] { counts.AnnouncingChanged(false); }, {}},
      {"idle counts from the last idle refresh", 90000, idle, refreshedIdle},
      {"tick again", 100000, tick, refreshedTick},
      // The elapsed time survives the tick count's wrap.
      {"done near the wrap", 0xFFFFF000u, [this] { counts.AnnouncingChanged(false); }, {}},
      {"refresh at the wrap", 0xFFFFF000u, idle, refreshedIdle},
      {"done", 0xFFFFF000u, [this] { counts.AnnouncingChanged(false); }, {}},
      {"0x100 after the wrap: too soon", 0x00000100u, idle, {}},
      {"0x800 after the wrap: due", 0x00000800u, idle, refreshedIdle},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.what);
    now = step.at;
    EXPECT_EQ(after(step.event), step.shown);
  }
  EXPECT_EQ(source.reads.size(), 6);
  EXPECT_EQ(source.reads.first(), "9 AND x shown");
}

TEST_F(CountsRefresherTest, WhatARefreshDoesByState) {
  const struct {
    const char *what;
    int termid;
    bool configured, connected, failing;
    bool result;
    QStringList shown;
  } cases[] = {
      {"counts shown", 9, true, true, false, true, QStringList{"clear"} + kShown},
      {"terminal 0 shows nothing", 0, true, true, false, true, {}},
      {"no data source", 9, false, true, false, false, {}},
      {"query fails: cleared", 9, true, true, true, false, {"clear"}},
      {"not connected, never failed: tried", 9, true, false, false, true,
       QStringList{"clear"} + kShown},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    settings.termid = c.termid;
    source.configured = c.configured;
    source.connected = c.connected;
    source.failing = c.failing;
    bool result = false;
    EXPECT_EQ(after([&] { result = counts.Refresh(); }), c.shown);
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(CountsRefresherTest, RunOfFailuresIsShownOnceThenQuietUntilItAnswers) {
  source.failing = true;
  for (int i = 0; i < 3; ++i)
    counts.Tick(); // never started: the timer is off
  EXPECT_TRUE(source.reads.isEmpty());
  counts.Start();
  for (int i = 0; i < 3; ++i)
    counts.Tick();
  source.failing = false;
  counts.Tick();
  source.failing = true;
  counts.Tick();
  EXPECT_EQ(source.reads, QStringList({"9 AND x shown", "9 AND x quiet", "9 AND x quiet",
                                       "9 AND x quiet", "9 AND x shown"}));
}

TEST_F(CountsRefresherTest, ServerAwayIsAskedAgainOnlyWhenTheBackoffAllows) {
  counts.Start();
  source.failing = true;
  source.connected = false;
  // A failure that returns at once costs nothing, so the backoff stays off; what a slow
  // failure does is RefreshBackoff's own table.
  counts.Tick();
  now += 1;
  counts.Tick();
  EXPECT_EQ(source.reads.size(), 2);
}

} // namespace
