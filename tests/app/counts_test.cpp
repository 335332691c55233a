// The terminal counts between diners: the real counts query on the test database, the
// display on a pseudo-terminal, the refresh rules on a manual clock.
#include "app/udata.h"
#include "app/ufmain.h"
#include "data/odbc_connection.h"
#include "data_module_fixture.h"
#include "filter/filter_dialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <functional>

namespace {

// The counts arrive from their own thread through the event loop: these run a refresh's
// event and wait until its counts have arrived.
void AwaitCounts(Tdat &dat) {
  ASSERT_TRUE(ProcessEventsUntil([&] { return !dat.counts().Running(); }, 60000))
      << "the counts never arrived";
}
// True when the refresh started and showed its counts.
bool Refreshed(Tdat &dat) {
  const bool started = dat.counts().Refresh();
  AwaitCounts(dat);
  return started && dat.counts().LastSucceeded();
}
void TimerTick(Tdat &dat) {
  dat.counts().Tick();
  AwaitCounts(dat);
}
void IdleMoment(Tdat &dat) {
  dat.counts().Idle();
  AwaitCounts(dat);
}

class CountsTest : public DataModuleTest {
protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    writeIni({{"DataSource", RequiredEnv("HLASATEL_DB_DSN")},
              {"DispCom", RequiredEnv("HLASATEL_PTY_A")},
              {"UseDisp", "0"}, // not consulted by the counts
              {"Termid", "9"}});
    // Terminal 9 serves three courses: 1 shows what is left (12 ordered, none handed out),
    // 2 and 3 what has been handed out (0 and 7).
    world.exec("update tchody set Cislochodu = chod_id - 9000 where chod_id >= 9000");
    world.exec("insert into tchody (chod_id, chodtxt, Cislochodu) values (9003, 'Salát', 3)");
    world.exec("insert into rtr_messes (terminal_id, meal_id, showposition, showrest) values "
               "(9, 9001, 1, 1), (9, 9002, 2, 0), (9, 9003, 3, 0)");
    world.exec("insert into tobjednavky (objednavka_id, datum, stravnik_id, chod_id, kusu, "
               "VydanoKusu) values (9010, curdate(), 9002, 9001, 10, 0), "
               "(9011, curdate(), 9002, 9003, 7, 7)");
  }

  static void setCondition(Tdat &dat, const QString &condition) {
    dat.nast.ItemByValueName("SQLF")->setAsString(condition);
  }
  static QByteArray counts(const QByteArray &row1, const QByteArray &row2) {
    return kClear + Line(1, row1) + Line(2, row2);
  }
};

TEST_F(CountsTest, CoursesOfTheTerminalAlternateBetweenTheRows) {
  Tdat dat;
  display.readQuiet();
  const struct {
    const char *condition;
    QByteArray shown;
  } cases[] = {
      {"", counts("1:0012 3:0007 ", "2:0000 ")},
      {"AND tobj.chod_id IN (9001,9003) ", counts("1:0012 ", "3:0007 ")},
      {"AND tobj.chod_id IN (9002) AND ts.stravnik_id IN (9001) ", counts("2:0000 ", "")},
      {"AND tobj.chod_id IN (1) ", counts("", "")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.condition);
    setCondition(dat, c.condition);
    EXPECT_TRUE(Refreshed(dat));
    EXPECT_EQ(display.readQuiet(), c.shown);
  }
  // A count wider than four digits is shown whole; handing out raises the others' counts.
  setCondition(dat, "");
  world.exec("update tobjednavky set kusu = 12343 where objednavka_id = 9010");
  world.exec("update tobjednavky set VydanoKusu = 1 where objednavka_id = 9002");
  Refreshed(dat);
  EXPECT_EQ(display.readQuiet(), counts("1:12345 3:0007 ", "2:0001 "));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(CountsTest, IdleRefreshesOnceAfterQuietTimeTimerEveryTick) {
  Tdat dat; // the greeting at tick 1000
  display.readQuiet();
  const QByteArray shown = counts("1:0012 3:0007 ", "2:0000 ");

  clock.now = 1000 + 5500;
  IdleMoment(dat);
  EXPECT_EQ(display.readQuiet(), QByteArray()); // the greeting stays
  clock.advance(1);
  IdleMoment(dat);
  EXPECT_EQ(display.readQuiet(), kClear + shown);
  clock.advance(60000);
  IdleMoment(dat);
  EXPECT_EQ(display.readQuiet(), QByteArray());

  // The timer refreshes without clearing first and leaves the idle time alone; not while
  // an announcement runs.
  TimerTick(dat);
  EXPECT_EQ(display.readQuiet(), shown);
  dat.counts().AnnouncingChanged(true);
  TimerTick(dat);
  EXPECT_EQ(display.readQuiet(), QByteArray());

  // Without a terminal number the idle refresh only clears and the timer does nothing.
  dat.nast.ItemByValueName("Termid")->setAsInteger(0);
  dat.counts().AnnouncingChanged(false);
  TimerTick(dat);
  EXPECT_EQ(display.readQuiet(), QByteArray());
  clock.advance(6000);
  IdleMoment(dat);
  EXPECT_EQ(display.readQuiet(), kClear);
  clock.advance(6000);
  IdleMoment(dat); // done: the next idle moment leaves the display alone
  EXPECT_EQ(display.readQuiet(), QByteArray());
  EXPECT_TRUE(boxes.boxes.empty());
}

// A box sink that runs something while a box is up, as the timer does under a modal box.
class BoxesWithEvents : public MessageBoxes {
public:
  explicit BoxesWithEvents(RecordingMessageBoxes &record) : record_(record) {
    SetMessageBoxes(this);
  }
  ~BoxesWithEvents() override { SetMessageBoxes(&record_); }
  void show(const QString &text, int kind) override {
    record_.show(text, kind);
    if (whileShown)
      whileShown();
  }
  std::function<void()> whileShown;

private:
  RecordingMessageBoxes &record_;
};

TEST_F(CountsTest, FailingQueryIsShownOnceLoggedEachTimeAndRecovers) {
  Tdat dat;
  display.readQuiet();
  BoxesWithEvents under(boxes);
  under.whileShown = [&] { dat.counts().Tick(); };
  setCondition(dat, "AND no_such_column = 1 ");

  TimerTick(dat);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].kind, mkError);
  EXPECT_TRUE(boxes.boxes[0].text.contains("no_such_column")) << boxes.boxes[0].text.toStdString();
  EXPECT_EQ(display.readQuiet(), kClear); // nothing but the clearing
  QFile log(home.filePath("LOGS/qPocty.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const qsizetype perFailure = log.readAll().count("no_such_column");
  EXPECT_GT(perFailure, 0);

  // Further failures are only counted; the idle refresh stays due.
  TimerTick(dat);
  clock.advance(6000);
  IdleMoment(dat);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  log.seek(0);
  EXPECT_EQ(log.readAll().count("no_such_column"), perFailure);
  display.readQuiet();

  // The counts come back by themselves, which ends the run in the log; a new fault is shown
  // again.
  setCondition(dat, "");
  clock.advance(6000);
  IdleMoment(dat);
  EXPECT_EQ(display.readQuiet(), kClear + counts("1:0012 3:0007 ", "2:0000 "));
  log.seek(0);
  EXPECT_TRUE(log.readAll().contains("\r\n#REPEATED : 2 more times, the last at "));
  setCondition(dat, "AND no_such_column = 1 ");
  TimerTick(dat);
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

// The counts query waits for a lock this session holds while a chip is read: the chip is
// announced and marked without waiting for the counts, and the counts, arriving after the
// announcement has begun, leave its lines on the display.
TEST_F(CountsTest, ChipReadWhileTheCountsQueryRunsIsAnnouncedWithoutWaitingForIt) {
  OdbcConnection holder(QStringLiteral("DSN=") + RequiredEnv("HLASATEL_DB_DSN"));
  holder.query(QStringLiteral("select get_lock('hlasatel_counts_held', 10)"));
  writeIni({{"DataSource", RequiredEnv("HLASATEL_DB_DSN")},
            {"DispCom", RequiredEnv("HLASATEL_PTY_A")},
            {"UseDisp", "1"},
            {"Termid", "9"},
            {"SQLF", "AND get_lock('hlasatel_counts_held', 4) >= 0 "}});
  Tdat dat;
  display.readQuiet();

  dat.counts().Tick();
  ASSERT_TRUE(dat.counts().Running());
  // The query has reached the server and waits there.
  ASSERT_TRUE(ProcessEventsUntil([&] {
    return world.value(
               "select count(*) from information_schema.processlist where state like "
               "'%lock%' and info like '%hlasatel_counts_held%' and id <> connection_id()") == "1";
  }));
  dat.Announce(CanteenWorld::chipB);
  EXPECT_TRUE(dat.counts().Running()) << "the announcement waited for the counts";
  EXPECT_EQ(world.value("select VydanoKusu from tobjednavky where objednavka_id = 9003"), "1");
  const QByteArray announced = display.readQuiet();
  EXPECT_TRUE(announced.contains("Gulasova polevka")) << announced.toStdString();

  holder.query(QStringLiteral("select release_lock('hlasatel_counts_held')"));
  AwaitCounts(dat);
  EXPECT_TRUE(dat.counts().LastSucceeded());
  EXPECT_EQ(display.readQuiet(), QByteArray());
  EXPECT_TRUE(boxes.boxes.empty());
}

// Bytes in the program's log folder.
qint64 LogBytes(const QString &folder) {
  qint64 total = 0;
  for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files))
    total += file.size();
  return total;
}

TEST_F(CountsTest, MinuteWithoutTheServerGivesOneReportLittleLogAndTheCountsBack) {
  ReviveDbAtEnd revive;
  Tdat dat;
  display.readQuiet();
  const QByteArray shown = counts("1:0012 3:0007 ", "2:0000 ");
  ASSERT_TRUE(Refreshed(dat));
  display.readQuiet();
  const QString logs = home.filePath("LOGS");
  const qint64 logBefore = LogBytes(logs);

  ASSERT_TRUE(DbService("kill"));
  // A minute of timer ticks and idle moments, as the event loop would run them.
  for (int second = 1; second <= 60; ++second) {
    clock.advance(1000);
    if (second % 10 == 0)
      TimerTick(dat);
    dat.counts().AnnouncingChanged(false); // a diner served meanwhile
    IdleMoment(dat);
  }
  EXPECT_EQ(boxes.boxes.size(), 1u) << "one report for the whole outage";
  const qint64 growth = LogBytes(logs) - logBefore;
  RecordProperty("log_growth_bytes", int(growth));
  EXPECT_LT(growth, 64 * 1024);

  ASSERT_TRUE(DbService("revive"));
  clock.advance(10000);
  TimerTick(dat);
  EXPECT_TRUE(display.readQuiet().endsWith(shown)) << "back at the next tick";
  EXPECT_EQ(boxes.boxes.size(), 1u);
  QFile log(home.filePath("LOGS/qPocty.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("#REPEATED : ")) << "the run is counted when it ends";
}

TEST_F(CountsTest, ServerThatNeverAnswersIsAskedLessAndLessOften) {
  writeIni({{"DataSource", RequiredEnv("HLASATEL_DB_DSN")},
            {"DispCom", RequiredEnv("HLASATEL_PTY_A")},
            {"Termid", "9"},
            {"DbTimeout", "1"}});
  Tdat dat;
  display.readQuiet();
  SilentListener silent;
  dat.conn.SetConnectionString(silent.connectionString());

  // Ticks every 10 s for two minutes: which of them waited for the server?
  std::vector<int> tried;
  for (int tick = 1; tick <= 12; ++tick) {
    clock.advance(10000);
    QElapsedTimer took;
    took.start();
    TimerTick(dat);
    if (took.elapsed() >= 500)
      tried.push_back(tick);
    EXPECT_LT(took.elapsed(), 10000) << "each try ends within the timeout";
  }
  // 10 s, then 20, 40 and 60 s between the tries.
  EXPECT_EQ(tried, (std::vector<int>{1, 2, 4, 8}));
  EXPECT_EQ(boxes.boxes.size(), 1u);

  // The server answers again: the counts are back within the longest wait.
  dat.conn.SetConnectionString(QStringLiteral("Data Source=") + RequiredEnv("HLASATEL_DB_DSN"));
  const QByteArray shown = counts("1:0012 3:0007 ", "2:0000 ");
  QByteArray received;
  for (int tick = 0; tick < 6 && !received.endsWith(shown); ++tick) {
    clock.advance(10000);
    TimerTick(dat);
    received += display.readQuiet();
  }
  EXPECT_TRUE(received.endsWith(shown));
}

TEST_F(CountsTest, RefusedDataSourceIsReportedWithItsReasonNotAsMissing) {
  for (const char *refused : {"canteen;PORT=1", "{canteen}", "a,b=c"}) {
    SCOPED_TRACE(refused);
    boxes.boxes.clear();
    writeIni({{"DataSource", refused}, {"DispCom", RequiredEnv("HLASATEL_PTY_A")}});
    Tdat dat;
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, TADOConnectionX::DataSourceRefusal(refused));
    EXPECT_TRUE(boxes.boxes[0].text.contains("is refused")) << boxes.boxes[0].text.toStdString();
    EXPECT_FALSE(dat.conn.Connected());
  }
}

TEST_F(CountsTest, EmptyDataSourceServesNothingUntilOneIsSaved) {
  writeIni({{"DataSource", ""}, {"DispCom", RequiredEnv("HLASATEL_PTY_A")}, {"Termid", "9"}});
  Tdat dat;
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, kNoDataSourceMessage);
  EXPECT_EQ(boxes.boxes[0].kind, mkWarning);
  EXPECT_FALSE(dat.qVoice.Active());
  EXPECT_FALSE(Refreshed(dat));
  EXPECT_FALSE(dat.conn.Connected()) << "no empty DSN= for unixODBC to resolve";
  const QString handedOut = world.value("select sum(VydanoKusu) from tobjednavky");
  dat.Announce(CanteenWorld::chipA);
  EXPECT_FALSE(dat.conn.Connected());
  EXPECT_EQ(world.value("select sum(VydanoKusu) from tobjednavky"), handedOut);

  // The operator picks a data source and saves: it is used at once.
  boxes.boxes.clear();
  dat.nast.ItemByValueName("DataSource")->setAsString(RequiredEnv("HLASATEL_DB_DSN"));
  dat.nast.SaveConf();
  dat.nast.LoadConf();
  EXPECT_TRUE(dat.qVoice.Active()) << dat.qVoice.ErrMsg().toStdString();
  EXPECT_TRUE(Refreshed(dat));
  EXPECT_TRUE(boxes.boxes.empty());
}

// Runs the filter action; what the operator does runs once the dialog is up, then closes it
// with Cancel or OK.
void RunFilterDialog(TfMain &window, const std::function<void(TfFiltr &)> &operate, bool ok) {
  window.actFilter->trigger(); // returns with the dialog open
  auto *dialog = qobject_cast<TfFiltr *>(QApplication::activeModalWidget());
  ASSERT_NE(dialog, nullptr);
  operate(*dialog);
  ok ? dialog->accept() : dialog->reject();
}

void Tick(TfFiltr &d, TFilterField kind, const QStringList &ids) {
  d.Fil->ListBox(kind)->setChecked(true);
  TFilterCheckList *list = d.Fil->ListBox(kind)->CheckListBox();
  for (const QString &id : ids) {
    const int row = int(list->StringValues().indexOf(id));
    ASSERT_GE(row, 0) << id.toStdString();
    list->item(row)->setCheckState(Qt::Checked);
  }
}

TEST_F(CountsTest, FilterDialogChoiceGoesIntoTheSettingsEvenWhenCancelled) {
  Tdat dat;
  TfMain window(dat);
  window.show();
  const auto setting = [&](const char *name) {
    return dat.nast.ItemByValueName(QString::fromLatin1(name))->AsString();
  };
  RunFilterDialog(
      window,
      [](TfFiltr &d) {
        Tick(d, ffChody, {"9001", "9003"});
      },
      false);
  EXPECT_EQ(setting("SQLF"), "AND tobj.chod_id IN (9001,9003) ");
  const QString chosen = setting("Filt");
  EXPECT_TRUE(chosen.contains("9001,9003")) << chosen.toStdString();
  display.readQuiet();
  Refreshed(dat);
  EXPECT_EQ(display.readQuiet(), counts("1:0012 ", "3:0007 "));

  // The stored choice comes back in the dialog; adding a diner category joins the condition.
  RunFilterDialog(
      window,
      [](TfFiltr &d) {
        const TFilterCheckList *courses = d.Fil->ListBox(ffChody)->CheckListBox();
        EXPECT_TRUE(d.Fil->ListBox(ffChody)->isChecked());
        EXPECT_EQ(courses->item(int(courses->StringValues().indexOf("9001")))->checkState(),
                  Qt::Checked);
        Tick(d, ffKateg, {"1"});
      },
      true);
  EXPECT_EQ(setting("SQLF"), "AND ts.kategorie_id IN (1) AND tobj.chod_id IN (9001,9003) ");

  // Only saving the settings writes them to the file.
  QFile ini(home.filePath("Hlasatel.ini"));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_FALSE(ini.readAll().contains("SQLF="));
  ini.close();
  const QString filt = setting("Filt");
  window.actSaveIniExecute(); // saves, then loads the file again
  EXPECT_EQ(setting("SQLF"), "AND ts.kategorie_id IN (1) AND tobj.chod_id IN (9001,9003) ");
  EXPECT_EQ(setting("Filt"), filt);
  EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
