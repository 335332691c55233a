// The counts between diners over a table source and a recording display: which events
// refresh, clear or leave the display alone.
#include "counter/counts_refresher.h"

#include "counter/announcement.h"

#include <gtest/gtest.h>

namespace {

// A CountsSource whose state the tests set through its public flags; each Read is logged in reads
// and answered through the given callback, either at once or, when holding is set, later by
// answerHeld().
class TableCounts : public CountsSource {
public:
  bool configured = true;
  bool connected = true;
  bool failing = false;
  // Each entry reads like "9 AND x shown": the terminal, the filter, then "quiet" or "shown" from
  // the quiet flag.
  QStringList reads; // "termid filter quiet"
  bool Configured() const override { return configured; }
  bool Connected() const override { return connected; }
  // Answers at once unless held; held answers wait for answerHeld().
  bool holding = false;
  // Holds the callback of the latest held Read; a later held Read replaces it.
  std::function<void(Answer, uint32_t)> held;
  void Read(int termid, const QString &filter, bool quiet,
            std::function<void(Answer, uint32_t)> done) override {
    reads << QStringLiteral("%1 %2 %3").arg(termid).arg(filter).arg(quiet ? "quiet" : "shown");
    if (holding)
      held = std::move(done);
    else
      done(answer(), 0);
  }
  // std::exchange empties held before the call, so one held answer is delivered once; the second
  // argument is always 0, as for an immediate answer.
  void answerHeld() { std::exchange(held, nullptr)(answer(), 0); }

private:
  // Gives an empty optional while failing, otherwise the same two course counts, so every
  // successful refresh writes kShown.
  Answer answer() const {
    if (failing)
      return std::nullopt;
    return std::vector<CourseCount>{{"1", "12"}, {"2", "0"}};
  }
};

// Logs each display call in order: "clear" for Clear and "row:text" for WriteRow.
class RecordingDisplay : public CustomerDisplay {
public:
  QStringList writes;
  void Clear() override { writes << "clear"; }
  void WriteRow(int row, const QString &text) override {
    writes << QString::number(row) + ':' + text;
  }
};

// Course 1 with count 12 becomes the text "1:0012 " on row 1, logged as "1:1:0012 "; course 2 with
// count 0 gives "2:2:0000 ".
const QStringList kShown{"1:1:0012 ", "2:2:0000 "};

class CountsRefresherTest : public ::testing::Test {
protected:
  TableCounts source;
  RecordingDisplay display;
  // The tick count the refresher's clock returns; each step sets it before its event.
  uint32_t now = 1000;
  CountsSettings settings{9, "AND x"};
  // Declared after the members it refers to, so those are built first; both lambdas read now and
  // settings at each call, so a test's later assignments reach the next refresh.
  CountsRefresher counts{source, display, [this] { return now; }, [this] { return settings; }};

  // Runs one event and gives what the display received meanwhile.
  QStringList after(const std::function<void()> &event) {
    // Cleared first, so the result holds only the writes of this one event.
    display.writes.clear();
    event();
    return display.writes;
  }
};

// Idle is due once more than 5500 ticks have passed since Start or the last idle refresh, and
// after refreshing it waits for an announcement to end; elapsed time is taken modulo 2^32, so
// 0x100 after 0xFFFFF000 is 0x1100 (4352), too soon, while 0x800 is 0x1800 (6144), due.
TEST_F(CountsRefresherTest, EventsOfTheEventLoopInOrder) {
  const auto idle = [this] { counts.Idle(); };
  const auto tick = [this] { counts.Tick(); };
  const QStringList cleared{"clear"};
  // An idle refresh logs two clears before the rows, a tick refresh only one.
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
  // The clock is set first, so the event sees the step's own time.
  for (const auto &step : steps) {
    SCOPED_TRACE(step.what);
    now = step.at;
    EXPECT_EQ(after(step.event), step.shown);
  }
  // Six steps refresh: the idle ones at 6501, 90000, 0xFFFFF000 and 0x800, and the ticks at 70000
  // and 100000.
  EXPECT_EQ(source.reads.size(), 6);
  EXPECT_EQ(source.reads.first(), "9 AND x shown");
}

// The cases share one refresher, source and display and run in order; Refresh is called without
// Start and returns whether a read was started, and LastSucceeded equals !failing in each case,
// even where nothing was read.
TEST_F(CountsRefresherTest, WhatARefreshDoesByState) {
  const struct {
    const char *what;
    int termid;
    bool configured, connected, failing;
    bool started;
    QStringList shown;
  } cases[] = {
      {"counts shown", 9, true, true, false, true, QStringList{"clear"} + kShown},
      {"terminal 0 shows nothing", 0, true, true, false, true, {}},
      {"no data source", 9, false, true, false, false, {}},
      {"query fails: cleared", 9, true, true, true, true, {"clear"}},
      {"not connected, never failed: tried", 9, true, false, false, true,
       QStringList{"clear"} + kShown},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    settings.termid = c.termid;
    source.configured = c.configured;
    source.connected = c.connected;
    source.failing = c.failing;
    // Reset per case, so a case that starts nothing is seen as false.
    bool started = false;
    EXPECT_EQ(after([&] { started = counts.Refresh(); }), c.shown);
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(counts.LastSucceeded(), !c.failing);
  }
}

// Counts that take a while to arrive: what happens meanwhile, and what their arrival shows.
TEST_F(CountsRefresherTest, CountsArrivingLaterAreShownUnlessAnAnnouncementBegan) {
  const auto idle = [this] { counts.Idle(); };
  const auto tick = [this] { counts.Tick(); };
  const auto arrive = [this] { source.answerHeld(); };
  const auto announcing = [this] { counts.AnnouncingChanged(true); };
  const auto done = [this] { counts.AnnouncingChanged(false); };
  const QStringList cleared{"clear"};
  // The idle at 26600 comes 19600 ticks after the one at 7000, and the one at 32200 only 5600
  // after 26600, just past 5500; an announcement that begins while a read runs keeps that read's
  // counts off the display even if it ends before they arrive.
  const struct {
    const char *what;
    uint32_t at;
    std::function<void()> event;
    QStringList shown;
    bool running, idleDue;
  } steps[] = {
      {"start", 1000, [this] { counts.Start(); }, {}, false, true},
      {"the idle refresh clears and asks", 7000, idle, cleared + cleared, true, true},
      {"a tick while it runs asks nothing", 8000, tick, {}, true, true},
      {"the idle moment while it runs neither", 14000, idle, {}, true, true},
      {"the counts arrive and are shown", 15000, arrive, kShown, false, false},
      {"a tick asks again", 20000, tick, cleared, true, false},
      {"a code is read meanwhile", 20001, announcing, {}, true, false},
      {"counts arriving during the announcement are not shown", 20002, arrive, {}, false, false},
      {"the announcement done", 21000, done, {}, false, true},
      {"the next idle moment refreshes", 26600, idle, cleared + cleared, true, true},
      {"another code while it runs", 26601, announcing, {}, true, false},
      {"done before the counts arrive", 26602, done, {}, true, true},
      {"counts of before the announcement are not shown", 26603, arrive, {}, false, true},
      {"the idle refresh after it shows them", 32200, idle, cleared + cleared, true, true},
      {"and they arrive", 32201, arrive, kShown, false, false},
  };
  // From here each Read waits for arrive, so a refresh stays running across steps; the four reads
  // start at 7000, 20000, 26600 and 32200.
  source.holding = true;
  for (const auto &step : steps) {
    SCOPED_TRACE(step.what);
    now = step.at;
    EXPECT_EQ(after(step.event), step.shown);
    // Checked after every step, including the ones that write nothing.
    EXPECT_EQ(counts.Running(), step.running);
    EXPECT_EQ(counts.IdleDue(), step.idleDue);
  }
  EXPECT_EQ(source.reads.size(), 4);
}

// A read after a failed one is made quiet, and the first failure after a success is shown again:
// the reads go shown, quiet, quiet, then the successful one still quiet, then shown.
TEST_F(CountsRefresherTest, RunOfFailuresIsShownOnceThenQuietUntilItAnswers) {
  source.failing = true;
  for (int i = 0; i < 3; ++i)
    counts.Tick(); // never started: the timer is off
  EXPECT_TRUE(source.reads.isEmpty());
  counts.Start();
  for (int i = 0; i < 3; ++i)
    counts.Tick();
  // This read is still quiet because the one before it failed; its success makes the next failure
  // shown.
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
  // One tick later is enough for a second read, so the first failure set no wait.
  now += 1;
  counts.Tick();
  EXPECT_EQ(source.reads.size(), 2);
}

} // namespace
