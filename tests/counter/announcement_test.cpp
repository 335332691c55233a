// The announcement's rules over tables: rows of each pass, templates and the clips that
// exist in, the clips asked for, display writes, waits and marks out, in one ordered log.
#include "counter/announcement.h"

#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

using TableRow = QMap<QString, QString>; // field names in lower case
using Log = QStringList;

// Item and record source over in-memory rows, with one list per pass where nullopt makes opening
// that pass fail. It logs each lock, unlock, open and mark, and serves itself as the current row.
class TableItems : public ItemSource, public RecordSource {
public:
  TableItems(Log &log, std::optional<QList<TableRow>> meals, std::optional<QList<TableRow>> buffet)
      : log_(log), meals_(std::move(meals)), buffet_(std::move(buffet)) {}

  // With refuseLock set, the lock is refused and logged as refused. Otherwise locked_ is set, so
  // UnlockCode logs only after a granted lock, which is why a refused lock leaves no unlock line.
  bool LockCode(const QString &code) override {
    if (refuseLock) {
      log_ << "refuse lock " + code;
      return false;
    }
    log_ << "lock " + code;
    locked_ = true;
    return true;
  }
  void UnlockCode() override {
    if (locked_)
      log_ << "unlock";
    locked_ = false;
  }
  // Opening always logs, resets the row position and loads the pass's rows, or none if absent; the
  // return value tells the announcement whether the pass could be read.
  bool OpenPass(Pass pass, const QString &code) override {
    pass_ = pass;
    const auto &rows = pass == Pass::Meals ? meals_ : buffet_;
    log_ << QStringLiteral("open %1 %2").arg(PassName(), code);
    rows_ = rows.value_or(QList<TableRow>());
    k_ = 0;
    return rows.has_value();
  }
  int RowCount() const override { return int(rows_.size()); }
  const RecordSource &Row() const override { return *this; }
  // value() throws std::bad_optional_access for a field the row lacks; World's runner catches it
  // and logs it as a report.
  QString TextField(const QString &name) const override { return fieldText(name).value(); }
  int IntField(const QString &name) const override { return TextField(name).toInt(); }
  void Next() override { ++k_; }
  // With failMarks set, the mark throws before logging. Otherwise marks are counted across both
  // passes: the one numbered refuseMarkAt gives Failed and the rest give markOutcome. The log
  // suffix is indexed by the outcome's integer value, so the table follows MarkOutcome's declared
  // order.
  MarkOutcome MarkHandedOut() override {
    if (failMarks)
      throw std::runtime_error("mark failed");
    const QString mark = QStringLiteral("mark %1 %2").arg(PassName(), TextField("ident"));
    const MarkOutcome outcome = marks_++ == refuseMarkAt ? MarkOutcome::Failed : markOutcome;
    static const char *const names[] = {"", " (elsewhere)", " (gone)", " (failed)"};
    log_ << mark + names[int(outcome)];
    return outcome;
  }
  // Names are lowered before lookup, so IDENT and ident find the same field of the row at k_.
  std::optional<QString> fieldText(const QString &name) const override {
    const auto &row = rows_.at(k_);
    const auto it = row.find(name.toLower());
    if (it == row.end())
      return std::nullopt;
    return *it;
  }

  bool failMarks = false;                        // marks throw
  int refuseMarkAt = -1;                         // this mark (counted from 0) is not written
  MarkOutcome markOutcome = MarkOutcome::Marked; // of every other mark
  bool refuseLock = false;                       // another terminal holds the code

private:
  QString PassName() const { return pass_ == Pass::Meals ? "meals" : "buffet"; }

  Log &log_;
  std::optional<QList<TableRow>> meals_, buffet_;
  QList<TableRow> rows_;
  int k_ = 0;
  int marks_ = 0;
  bool locked_ = false;
  Pass pass_ = Pass::Meals;
};

// Clip player whose clips are exactly the listed idents: a known ident logs play and returns true,
// an unknown one logs miss and returns false. SpeakMissing always reports success and logs the
// item name when one is passed.
class TableClips : public ClipPlayer {
public:
  TableClips(Log &log, QStringList existing) : log_(log), existing_(std::move(existing)) {}
  bool Play(const QString &ident) override {
    const bool found = existing_.contains(ident);
    log_ << (found ? "play " : "miss ") + ident;
    return found;
  }
  bool SpeakMissing(const QString &word, const QString &itemName) override {
    log_ << "speak " + word + (itemName.isEmpty() ? QString() : " as " + itemName);
    return true;
  }

private:
  Log &log_;
  QStringList existing_;
};

// Logs each display call; simplified() folds the padding, so expected lines read like row1 Gulas
// 1ks.
class LogDisplay : public CustomerDisplay {
public:
  explicit LogDisplay(Log &log) : log_(log) {}
  void Clear() override { log_ << "clear"; }
  void WriteRow(int row, const QString &text) override {
    log_ << QStringLiteral("row%1 %2").arg(row).arg(text.simplified());
  }

private:
  Log &log_;
};

// Fake millisecond clock: Wait logs and advances now without sleeping. LetEventsThrough runs
// onEvents, where tests deliver codes as if a reader sent them mid-announcement.
class LogPacer : public Pacer {
public:
  explicit LogPacer(Log &log) : log_(log) {}
  void Wait(int ms) override {
    log_ << QStringLiteral("wait %1").arg(ms);
    now += uint32_t(ms);
  }
  uint32_t Now() override { return now; }
  void LetEventsThrough() override {
    if (onEvents)
      onEvents();
  }
  std::function<void()> onEvents;
  // Tests move this by hand to age queued codes or to step past the repeat window.
  uint32_t now = 5000;

private:
  Log &log_;
};

// One row with the four fields the templates and the display use; a nonzero vyd marks the item as
// handed out before.
TableRow Item(const char *ident, const char *nazev, int pocet, int vyd = 0) {
  return {{"ident", ident},
          {"nazev", nazev},
          {"pocet", QString::number(pocet)},
          {"vyd", QString::number(vyd)}};
}

// kusPol is off, so every item not handed out speaks format, whose lone - is one pause logged as
// wait 100; vydFormat has no $ks.
const PhraseTemplates kTemplates{false, "", "#ident# - #pocet# $ks", "jizvydano #ident#"};

// Wires the fakes into one Announcement that shares one log. Members are initialized in
// declaration order, so log exists before the fakes that keep a reference to it, and the
// announcement is built last from them.
struct World {
  World(std::optional<QList<TableRow>> meals, std::optional<QList<TableRow>> buffet,
        QStringList clips, AnnouncementSettings settings)
      : items(log, std::move(meals), std::move(buffet)), clips(log, std::move(clips)), display(log),
        pacer(log), settings(settings),
        announcement(
            {items, this->clips, display, pacer}, [this] { return this->settings; },
            [this](const std::function<void()> &run) {
              try {
                run();
              } catch (const std::exception &e) {
                log << QStringLiteral("report ") + e.what();
              }
            }) {
    // onLog and onMissingClip lines go into the same log with their own prefixes, so tests can
    // filter them out.
    announcement.onLog = [this](const QString &line) { log << "log " + line; };
    announcement.onMissingClip = [this](const QString &ident, const QString &item,
                                        const QString &code) {
      log << QStringLiteral("missing %1 (%2, %3)").arg(ident, item, code);
    };
  }

  Log log;
  TableItems items;
  TableClips clips;
  LogDisplay display;
  LogPacer pacer;
  AnnouncementSettings settings;
  Announcement announcement;
};

TEST(Announcement, RulesByTable) {
  // gulas and kus have both forms, kolac, 2, kusy and jizvydano only the plain one, and 1 only the
  // _v one, so each miss in the expected logs shows a fall back to the next ident.
  const QStringList allClips = {"gulas", "gulas_v", "1_v",   "kus", "kus_v",
                                "kusy",  "2",       "kolac", "1",   "jizvydano"};
  // shown and dark differ only in whether the display is written.
  const AnnouncementSettings shown{kTemplates, true}, dark{kTemplates, false};
  // Trace of the first case: gulas is marked, the display is cleared and written, gulas_v plays,
  // the - waits 100 ms, 1_v plays, and kus plays plain as the pass's last word, then 300 ms pass
  // after the phrase. In the buffet, kolac takes row 1 and gulas moves to row 2, and the unlock
  // comes before kolac is spoken.
  const struct {
    const char *name;
    std::optional<QList<TableRow>> meals, buffet;
    QStringList clips;
    AnnouncementSettings settings;
    Log expected;
    // Defaults let most cases leave out the three fake settings.
    int refuseMarkAt = -1;
    bool refuseLock = false;
    MarkOutcome markOutcome = MarkOutcome::Marked;
  } cases[] = {
      {"meal then buffet item: each marked before it is spoken, the code's lock held until the "
       "last mark; _v inside a pass, the pass's last word plain",
       QList<TableRow>{Item("gulas", "Gulas", 1)},
       QList<TableRow>{Item("kolac", "Kolac", 2)},
       allClips,
       shown,
       {"lock 123",       "open meals 123", "mark meals gulas", "clear",
        "row1 Gulas 1ks", "play gulas_v",   "wait 100",         "play 1_v",
        "play kus",       "wait 300",       "open buffet 123",  "mark buffet kolac",
        "row1 Kolac 2ks", "row2 Gulas 1ks", "unlock",           "miss kolac_v",
        "play kolac",     "wait 100",       "miss 2_v",         "play 2",
        "play kusy",      "wait 300"}},
      {"two items in one pass: the first one's words all try _v first",
       QList<TableRow>{Item("gulas", "Gulas", 1), Item("kolac", "Kolac", 1)},
       QList<TableRow>{},
       allClips,
       dark,
       {"lock 123", "open meals 123", "mark meals gulas", "play gulas_v", "wait 100", "play 1_v",
        "play kus_v", "wait 300", "mark meals kolac", "miss kolac_v", "play kolac", "wait 100",
        "play 1_v", "play kus", "wait 300", "open buffet 123", "unlock"}},
      {"handed out before: the other template, VYD on the display and not marked again",
       QList<TableRow>{Item("gulas", "Gulas", 1, 1)},
       QList<TableRow>{},
       allClips,
       shown,
       {"lock 123", "open meals 123", "clear", "row1 VYD Gulas 1ks", "miss jizvydano_v",
        "play jizvydano", "play gulas", "wait 300", "open buffet 123", "unlock"}},
      {"a failing first pass stops the second",
       std::nullopt,
       QList<TableRow>{Item("kolac", "K", 1)},
       allClips,
       shown,
       {"lock 123", "open meals 123", "unlock"}},
      {"a failing buffet pass after the meals",
       QList<TableRow>{Item("gulas", "Gulas", 1)},
       std::nullopt,
       allClips,
       dark,
       {"lock 123", "open meals 123", "mark meals gulas", "play gulas_v", "wait 100", "play 1_v",
        "play kus", "wait 300", "open buffet 123", "unlock"}},
      {"nothing owed: nothing shown, spoken or marked",
       QList<TableRow>{},
       QList<TableRow>{},
       allClips,
       shown,
       {"lock 123", "open meals 123", "open buffet 123", "unlock"}},
      {"no clips at all: each plain word spoken otherwise; still shown, marked and waited for",
       QList<TableRow>{Item("gulas", "Gulas", 2)},
       QList<TableRow>{},
       {},
       shown,
       {"lock 123",
        "open meals 123",
        "mark meals gulas",
        "clear",
        "row1 Gulas 2ks",
        "miss gulas_v",
        "miss gulas",
        "missing gulas (Gulas, 123)",
        "speak gulas as Gulas",
        "wait 100",
        "miss 2_v",
        "miss 2",
        "missing 2 (Gulas, 123)",
        "speak 2",
        "miss kusy",
        "missing kusy (Gulas, 123)",
        "speak kusy",
        "wait 300",
        "open buffet 123",
        "unlock"}},
      {"a mark not written stops there: the item is not spoken, row 2 says not to hand it out",
       QList<TableRow>{Item("gulas", "Gulas", 1), Item("kolac", "Kolac", 1)},
       QList<TableRow>{Item("kolac", "Kolac", 2)},
       allClips,
       shown,
       {"lock 123", "open meals 123", "mark meals gulas", "clear", "row1 Gulas 1ks", "play gulas_v",
        "wait 100", "play 1_v", "play kus_v", "wait 300", "mark meals kolac (failed)",
        "row1 Kolac 1ks", "row2 Gulas 1ks", "row2 CHYBA - NEVYDAVAT", "unlock"},
       1},
      {"a mark not written with the display off: only the stop",
       QList<TableRow>{Item("gulas", "Gulas", 1)},
       QList<TableRow>{},
       allClips,
       dark,
       {"lock 123", "open meals 123", "mark meals gulas (failed)", "unlock"},
       0},
      {"another terminal holds the code: nothing read, shown, marked or spoken",
       QList<TableRow>{Item("gulas", "Gulas", 1)},
       QList<TableRow>{},
       allClips,
       shown,
       {"refuse lock 123"},
       -1,
       true},
      {"a word without a clip is reported and the phrase goes on; the item's own word is spoken "
       "as the item's name",
       QList<TableRow>{Item("svickova", "Svíčková na smetaně", 1)},
       QList<TableRow>{},
       allClips,
       dark,
       {"lock 123", "open meals 123", "mark meals svickova", "miss svickova_v", "miss svickova",
        "missing svickova (Svíčková na smetaně, 123)", "speak svickova as Svíčková na smetaně",
        "wait 100", "play 1_v", "play kus", "wait 300", "open buffet 123", "unlock"}},
      {"an empty word is silent: no clip is looked up for it",
       QList<TableRow>{Item("", "Nic", 1)},
       QList<TableRow>{},
       allClips,
       dark,
       {"lock 123", "open meals 123", "mark meals ", "wait 100", "play 1_v", "play kus", "wait 300",
        "open buffet 123", "unlock"}},
      {"handed out by another terminal a moment ago: shown and spoken as handed out, no error, "
       "the announcement goes on",
       QList<TableRow>{Item("gulas", "Gulas", 1)},
       QList<TableRow>{Item("kolac", "Kolac", 1, 1)},
       allClips,
       shown,
       {"lock 123", "open meals 123", "mark meals gulas (elsewhere)", "clear", "row1 VYD Gulas 1ks",
        "miss jizvydano_v", "play jizvydano", "play gulas", "wait 300", "open buffet 123",
        "row1 VYD Kolac 1ks", "row2 VYD Gulas 1ks", "unlock", "miss jizvydano_v", "play jizvydano",
        "play kolac", "wait 300"},
       -1,
       false,
       MarkOutcome::HandedOutElsewhere},
      {"the row is gone: shown, not spoken, row 2 says not to hand it out",
       QList<TableRow>{Item("gulas", "Gulas", 1)},
       QList<TableRow>{Item("kolac", "Kolac", 1)},
       allClips,
       shown,
       {"lock 123", "open meals 123", "mark meals gulas (gone)", "clear", "row1 Gulas 1ks",
        "row2 CHYBA - NEVYDAVAT", "unlock"},
       -1,
       false,
       MarkOutcome::Gone},
      {"a mark that failed: the same stop",
       QList<TableRow>{Item("gulas", "Gulas", 1)},
       QList<TableRow>{Item("kolac", "Kolac", 1)},
       allClips,
       shown,
       {"lock 123", "open meals 123", "mark meals gulas (failed)", "clear", "row1 Gulas 1ks",
        "row2 CHYBA - NEVYDAVAT", "unlock"},
       -1,
       false,
       MarkOutcome::Failed},
  };
  // Each case gets a fresh World and announces code 123; afterwards the announcement must not be
  // busy, whatever went wrong.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    World world(c.meals, c.buffet, c.clips, c.settings);
    world.items.refuseMarkAt = c.refuseMarkAt;
    world.items.refuseLock = c.refuseLock;
    world.items.markOutcome = c.markOutcome;
    world.announcement.Announce("123");
    EXPECT_EQ(world.log, c.expected);
    EXPECT_FALSE(world.announcement.Busy());
  }
}

// Row 1 shows the newest item and row 2 the one before, across passes too; the display is cleared
// once per code, before its first line.
TEST(Announcement, DisplayShowsTheItemAndTheOneBefore) {
  World world(QList<TableRow>{Item("a", "A", 1), Item("b", "B", 1)},
              QList<TableRow>{Item("c", "C", 1)}, {}, {kTemplates, true});
  world.announcement.Announce("1");
  QStringList shown;
  for (const QString &line : world.log)
    if (line == "clear" || line.startsWith("row"))
      shown << line;
  EXPECT_EQ(shown, QStringList({"clear", "row1 A 1ks", "row1 B 1ks", "row2 A 1ks", "row1 C 1ks",
                                "row2 B 1ks"}));
  // PrevItemLine keeps the last line shown, still padded, hence the simplified().
  EXPECT_EQ(world.announcement.PrevItemLine.simplified(), "C 1ks");
}

TEST(Announcement, DisplayOffKeepsThePreviousLine) {
  World world(QList<TableRow>{Item("a", "A", 1)}, QList<TableRow>{}, {}, {kTemplates, false});
  world.announcement.PrevItemLine = "before";
  world.announcement.Announce("1");
  // With the display off, PrevItemLine is neither written nor reset.
  EXPECT_EQ(world.announcement.PrevItemLine, "before");
}

TEST(Announcement, SettingsAreReadOncePerCode) {
  World world(QList<TableRow>{Item("a", "A", 1), Item("b", "B", 1)}, QList<TableRow>{}, {"x"},
              {{false, "", "x", ""}, false});
  int reads = 0;
  // A second Announcement over the same fakes counts the settings reads; its runner calls run
  // directly with no catch.
  Announcement counted(
      {world.items, world.clips, world.display, world.pacer},
      [&] {
        ++reads;
        return world.settings;
      },
      [](const std::function<void()> &run) { run(); });
  counted.Announce("1");
  EXPECT_EQ(reads, 1);
}

TEST(Announcement, TextsBeyondTheirBoundAreReportedOnceAndTheItemIsStillServed) {
  // Longer than the bound by the 8 characters of its prefix, so Format is refused.
  const QString longTemplate = "#ident# " + QString(kMaxPhraseLength, '-');
  // Roughly ten words past the bound once #nazev# is filled in.
  const QString longName = QString("gulas ").repeated(kMaxPhraseLength / 6 + 10);
  const QString templateLog = "log Šablona Format je delší než 4000 znaků, platí výchozí";
  const QString phraseLog =
      "log Věta položky " + longName.left(60) + " je delší než 4000 znaků, zkrácena";
  // In the second case every kept word is a gulas with both clips, so each plays exactly one clip
  // and the count of plays is the word count of the cut phrase.
  const struct {
    const char *name;
    PhraseTemplates templates;
    TableRow item;
    QString logged;
    int plays; // clips played per code
  } cases[] = {
      {"a template beyond the bound: the default one speaks the item",
       {false, "", longTemplate, ""},
       Item("gulas", "Gulas", 1),
       templateLog,
       2}, // "gulas_v" and "kus" of the default phrase; "1" has no clip
      {"a filled phrase beyond the bound: cut, what fits is spoken",
       {false, "", "#nazev#", ""},
       TableRow{{"ident", "gulas"}, {"nazev", longName}, {"pocet", "1"}, {"vyd", "0"}},
       phraseLog,
       int(BoundedPhrase(longName).split(' ').size())},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    World world(QList<TableRow>{c.item}, QList<TableRow>{}, {"gulas", "gulas_v", "kus"},
                {c.templates, false});
    world.announcement.Announce("1");
    world.announcement.Announce("2"); // the same texts: no second report
    // Exactly one such line over both codes, and no other log line at all.
    EXPECT_EQ(world.log.count(c.logged), 1) << world.log.filter("log ").join('\n').toStdString();
    EXPECT_EQ(world.log.filter(QRegularExpression("^log ")).size(), 1);
    EXPECT_EQ(world.log.count("mark meals gulas"), 2) << "still marked at each code";
    // Plays are counted over both codes, hence the doubling.
    EXPECT_EQ(world.log.filter(QRegularExpression("^play ")).size(), 2 * c.plays);
  }
}

// Announce called while a code runs queues the new code instead of running it at once. Queued
// codes run in arrival order after the first, inside one busy span, so onBusyChanged reports true
// once and false once.
TEST(Announcement, CodesArrivingWhileBusyWaitAndRunAfterInOrder) {
  World world(QList<TableRow>{Item("a", "A", 1)}, QList<TableRow>{}, {}, {kTemplates, false});
  QList<bool> busyChanges;
  world.announcement.onBusyChanged = [&](bool busy) { busyChanges << busy; };
  // delivered limits the extra codes to the first LetEventsThrough call, though the hook stays
  // set.
  int delivered = 0;
  world.pacer.onEvents = [&] {
    // The reader delivers two more codes while the first announcement lets events through.
    if (delivered++ == 0) {
      world.announcement.Announce("2");
      world.announcement.Announce("3");
    }
  };
  world.announcement.Announce("1");
  QStringList opened;
  for (const QString &line : world.log)
    if (line.startsWith("open meals"))
      opened << line;
  EXPECT_EQ(opened, QStringList({"open meals 1", "open meals 2", "open meals 3"}));
  EXPECT_EQ(busyChanges, QList<bool>({true, false}));
  EXPECT_FALSE(world.announcement.Busy());
}

// Every mark throws, so the runner reports code 1, then code 2, delivered during code 1, still
// runs and fails the same way, giving two reports.
TEST(Announcement, AFailureIsReportedAndTheNextCodeStillRuns) {
  World world(QList<TableRow>{Item("a", "A", 1)}, QList<TableRow>{}, {}, {kTemplates, false});
  world.items.failMarks = true;
  world.pacer.onEvents = [&] {
    // The hook clears itself first, so only one extra code arrives.
    world.pacer.onEvents = nullptr;
    world.announcement.Announce("2");
  };
  world.announcement.Announce("1");
  EXPECT_EQ(world.log.count("report mark failed"), 2);
  EXPECT_TRUE(world.log.contains("open meals 2"));
  // The failing mark ends that code's announcement: its buffet pass never opens.
  EXPECT_FALSE(world.log.contains("open buffet 1"));
}

// The codes each announcement opened, in order.
QStringList Opened(const Log &log) {
  QStringList opened;
  for (const QString &line : log)
    if (line.startsWith("open meals "))
      opened << line.mid(11);
  return opened;
}

TEST(Announcement, WaitingCodesByTable) {
  // What the reader delivers while the first code ("1") lets events through: codes, and
  // pauses that move the clock on (a number of milliseconds).
  const struct {
    const char *name;
    QStringList delivered;
    QStringList opened;
    // Log lines the queue should write, one per code that is not run.
    int logLines;
  } cases[] = {
      {"a code read twice while waiting is queued once", {"2", "3", "2"}, {"1", "2", "3"}, 1},
      {"the running code read again waits like any other", {"1"}, {"1", "1"}, 0},
      {"a code that waited over 30 s is dropped, a later one is not",
       {"2", "+30001", "3"},
       {"1", "3"},
       1},
      {"a code that waited 29 s is still announced", {"2", "+29000"}, {"1", "2"}, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    World world(QList<TableRow>{Item("a", "A", 1)}, QList<TableRow>{}, {}, {kTemplates, false, 0});
    // Deliveries happen once, on code 1's first LetEventsThrough; an entry starting with +
    // advances the fake clock by that many milliseconds instead of delivering a code.
    world.pacer.onEvents = [&] {
      world.pacer.onEvents = nullptr;
      for (const QString &d : c.delivered) {
        if (d.startsWith('+'))
          world.pacer.now += d.mid(1).toUInt();
        else
          world.announcement.Announce(d);
      }
    };
    world.announcement.Announce("1");
    EXPECT_EQ(Opened(world.log), c.opened);
    EXPECT_EQ(world.log.filter(QRegularExpression("^log ")).size(), c.logLines)
        << world.log.join('\n').toStdString();
    EXPECT_FALSE(world.announcement.Busy());
  }
}

TEST(Announcement, QueueHoldsAtMostItsBound) {
  // Both passes are empty, so each code only locks, opens both passes and unlocks.
  World world(QList<TableRow>{}, QList<TableRow>{}, {}, {kTemplates, false, 0});
  const int extra = 4;
  world.pacer.onEvents = [&] {
    world.pacer.onEvents = nullptr;
    // kMaxPending + 4 codes arrive while code 1 runs: the first kMaxPending are queued and run in
    // order, and each of the other 4 is refused with one log line.
    for (int i = 0; i < Announcement::kMaxPending + extra; ++i)
      world.announcement.Announce(QString::number(100 + i));
  };
  world.announcement.Announce("1");
  const QStringList opened = Opened(world.log);
  ASSERT_EQ(opened.size(), 1 + Announcement::kMaxPending);
  EXPECT_EQ(opened.last(), QString::number(100 + Announcement::kMaxPending - 1));
  EXPECT_EQ(world.log.filter(QRegularExpression("^log ")).size(), extra);
}

// The window counts from the end of the first announcement: a - 1 kus spends 400 ms in waits, so
// if it counted from the start, 2999 ms afterwards would already be outside 3000.
TEST(Announcement, RepeatWindowByTable) {
  // The first code's announcement ends, the clock moves on, the second code is read.
  const struct {
    const char *name;
    QString second;
    uint32_t after;
    bool firstFails;
    bool secondAnnounced;
  } cases[] = {
      {"the same code within the window is ignored", "1", 2999, false, false},
      {"the same code once the window has passed", "1", 3000, false, true},
      {"another code at once", "2", 0, false, true},
      {"the same code after a failed announcement is tried again", "1", 0, true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    World world(QList<TableRow>{Item("a", "A", 1)}, QList<TableRow>{}, {}, {kTemplates, false});
    // refuseMarkAt 0 makes code 1's only mark fail, which counts as a failed announcement.
    world.items.refuseMarkAt = c.firstFails ? 0 : -1;
    world.announcement.Announce("1");
    world.pacer.now += c.after;
    world.announcement.Announce(c.second);
    EXPECT_EQ(Opened(world.log).size(), c.secondAnnounced ? 2 : 1);
    // An ignored code leaves its log line as the last entry; an announced one ends with its own
    // unlock.
    EXPECT_EQ(world.log.last().startsWith("log "), !c.secondAnnounced);
  }
}

} // namespace
