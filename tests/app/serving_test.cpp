// The counter keeps serving through faults, through the real parts: the test database
// killed and revived, marks that cannot be written, a sound device that fails, cancelled
// orders and the program's own message boxes open while chips are read.
#include "app/qt_message_boxes.h"
#include "app/udata.h"
#include "counter/canteen_sql.h"
#include "data_module_fixture.h"

#include "audio/sound_device.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using ServingTest = DataModuleTest;

QString OrderMark(CanteenWorld &world, int id) {
  return world.value(
      QStringLiteral("select VydanoKusu from tobjednavky where objednavka_id = %1").arg(id));
}

QString ProgramLogText(const QTemporaryDir &home) {
  QFile log(home.filePath("LOGS/hlasatel.log"));
  return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// The program's message boxes that are open now.
QList<QMessageBox *> OpenBoxes() {
  QList<QMessageBox *> open;
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
      open << box;
  return open;
}

// The named SQL texts with one of them replaced by a command that fails.
TStrs TextsWithBroken(int index) {
  QStringList items = CanteenCommandTexts().items();
  items[index] = items[index].section(QStringLiteral("\r\n"), 0, 0) +
                 QStringLiteral("\r\nselect nonsense from nowhere_table where x = '%0:s'");
  return TStrs(items);
}

TEST_F(ServingTest, CancelledOrderIsNotAnnounced) {
  world.exec("update tobjednavky set platne = -1 where objednavka_id = 9003");
  Tdat dat;
  display.readQuiet();
  dat.Announce(CanteenWorld::chipB);
  EXPECT_EQ(clipsHeard(), QStringList());
  EXPECT_EQ(display.readQuiet(), QByteArray());
  EXPECT_EQ(world.value("select VydanoZdroj is null from tobjednavky where objednavka_id = 9003"),
            "1");
}

TEST_F(ServingTest, MarkNotWrittenStopsBeforeTheItemIsSpoken) {
  Tdat dat;
  display.readQuiet();
  QStringList items = CanteenCommandTexts().items();
  items[scVydatObj] = QStringLiteral("#Vydat Obj\r\nupdate nowhere_table set x = ?");
  dat.sc.SetStrings(TStrs(items));

  dat.Announce(CanteenWorld::chipA);
  EXPECT_EQ(display.readQuiet(),
            kClear + Line(1, "Gulasova polevka 1ks") + Line(2, "CHYBA - NEVYDAVAT"));
  EXPECT_EQ(clipsHeard(), QStringList());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(boxes.boxes[0].text.contains("nowhere_table")) << boxes.boxes[0].text.toStdString();
  EXPECT_EQ(world.value("select vyd from poh where id = 9001"), "0");
  EXPECT_TRUE(dat.counts().TimerOn());

  // Mended, the same chip is announced at once: a failed announcement is no repeat.
  dat.sc.SetStrings(CanteenCommandTexts());
  dat.Announce(CanteenWorld::chipA);
  EXPECT_EQ(clipsHeard(), QStringList({"gulas", "1_v", "kus_v", "svickova", "2_v", "kusy", "kolac",
                                       "3", "kusy"}));
}

TEST_F(ServingTest, ServerKilledDuringAnnouncementSpeaksNothingUnmarked) {
  ReviveDbAtEnd revive;
  Tdat dat;
  display.readQuiet();
  // The server dies as soon as the first item's mark is in, while that item is spoken.
  QTimer killer;
  killer.setInterval(0);
  QObject::connect(&killer, &QTimer::timeout, [&] {
    if (OrderMark(world, 9001) == "1") {
      killer.stop();
      ASSERT_TRUE(DbService("kill"));
    }
  });
  killer.start();
  dat.Announce(CanteenWorld::chipA);
  EXPECT_FALSE(killer.isActive()) << "the first mark never came";
  // The first item was marked and spoken; the second could not be marked, so it is neither
  // spoken nor to be handed out.
  EXPECT_EQ(clipsHeard(), QStringList({"gulas", "1_v", "kus_v"}));
  EXPECT_EQ(display.readQuiet(),
            kClear + Line(1, "Gulasova polevka 1ks") + Line(1, "Svickova         2ks") +
                Line(2, "Gulasova polevka 1ks") + Line(2, "CHYBA - NEVYDAVAT"));
  EXPECT_FALSE(boxes.boxes.empty());

  ASSERT_TRUE(DbService("revive"));
  EXPECT_EQ(OrderMark(world, 9002), "0");
  EXPECT_EQ(world.value("select vyd from poh where id = 9001"), "0");
  // Read again: the first item as handed out, the others as new.
  capture->clear();
  dat.Announce(CanteenWorld::chipA);
  EXPECT_EQ(clipsHeard(),
            QStringList({"jizvydano", "gulas", "svickova", "2_v", "kusy", "kolac", "3", "kusy"}));
  EXPECT_EQ(OrderMark(world, 9002), "2");
  EXPECT_EQ(world.value("select vyd from poh where id = 9001"), "1");
}

// Whatever failed before (here the voice table, left closed), a chip waits for a server that
// has stopped answering at most one timeout: the voice table is not opened again ahead of
// the code's lock, which would wait a timeout of its own.
TEST_F(ServingTest, ChipWaitsOneTimeoutForAServerThatStoppedAnswering) {
  constexpr int kTimeoutS = 3;
  {
    QFile ini(home.filePath("Hlasatel.ini")); // the fixture's settings and the timeout
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(QStringLiteral("DbTimeout=%1\r\n").arg(kTimeoutS).toLatin1());
  }
  Tdat dat;
  ASSERT_TRUE(dat.qVoice.Active());
  dat.qVoice.Close();
  QElapsedTimer took;
  {
    FrozenServer frozen;
    took.start();
    dat.Announce(CanteenWorld::chipB);
  }
  // One timeout and a second; a loaded machine may need more, but never a second timeout.
  EXPECT_LT(took.elapsed(), 2 * kTimeoutS * 1000);
  EXPECT_EQ(clipsHeard(), QStringList());
  EXPECT_FALSE(boxes.boxes.empty());

  // The server answers again: the next chip opens the voice table and is spoken.
  dat.Announce(CanteenWorld::chipB);
  EXPECT_TRUE(dat.qVoice.Active());
  EXPECT_EQ(clipsHeard(), QStringList({"gulas", "1_v", "kus"}));
}

TEST_F(ServingTest, ServerDownAtStartAndBackLaterTheNextChipIsSpoken) {
  ReviveDbAtEnd revive;
  ASSERT_TRUE(DbService("kill"));
  Tdat dat;
  EXPECT_FALSE(dat.qVoice.Active());
  EXPECT_EQ(boxes.boxes.size(), 1u);

  // Still down: the chip is reported once; the voice table's failure again only to the log.
  dat.Announce(CanteenWorld::chipB);
  EXPECT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(clipsHeard(), QStringList());

  ASSERT_TRUE(DbService("revive"));
  display.readQuiet();
  dat.Announce(CanteenWorld::chipA);
  EXPECT_TRUE(dat.qVoice.Active());
  EXPECT_EQ(clipsHeard(), QStringList({"gulas", "1_v", "kus_v", "svickova", "2_v", "kusy", "kolac",
                                       "3", "kusy"}));
  EXPECT_EQ(OrderMark(world, 9002), "2");
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

TEST_F(ServingTest, SoundDeviceFailureStillShowsAndMarksAndIsReportedOnce) {
  Tdat dat;
  display.readQuiet();
  bool deviceFails = true;
  dat.ao.UseDevices(
      [&]() -> std::unique_ptr<PlaybackDevice> {
        return deviceFails ? nullptr : CreateSystemPlaybackDevice();
      },
      ListPlaybackDevices());

  dat.Announce(CanteenWorld::chipA);
  EXPECT_EQ(display.readQuiet(),
            kClear + Line(1, "Gulasova polevka 1ks") + Line(1, "Svickova         2ks") +
                Line(2, "Gulasova polevka 1ks") + Line(1, "Kolac            3ks") +
                Line(2, "Svickova         2ks"));
  EXPECT_EQ(OrderMark(world, 9001), "1");
  EXPECT_EQ(OrderMark(world, 9002), "2");
  EXPECT_EQ(world.value("select vyd from poh where id = 9001"), "1");
  QStringList shown;
  for (const auto &box : boxes.boxes)
    shown << box.text;
  ASSERT_EQ(shown, QStringList({"Failed to open the playback device"}));
  const QString log = ProgramLogText(home);
  EXPECT_TRUE(log.contains("Failed to open the playback device")) << log.toStdString();

  // Still failing on the next chip: no second box. Then the device works again.
  dat.Announce(CanteenWorld::chipB);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(OrderMark(world, 9003), "1");
  deviceFails = false;
  clock.advance(3000);
  dat.Announce(CanteenWorld::chipB);
  EXPECT_EQ(clipsHeard(), QStringList({"jizvydano", "gulas"}));
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

// The program's own boxes while chips are read: non-modal, one per message.
class OpenBoxTest : public ServingTest {
protected:
  void SetUp() override {
    ServingTest::SetUp();
    SetMessageBoxes(&qtBoxes);
  }
  void TearDown() override {
    for (QMessageBox *box : OpenBoxes())
      box->close();
    QApplication::processEvents();
    ServingTest::TearDown();
  }

  QtMessageBoxes qtBoxes;
};

TEST_F(OpenBoxTest, ChipReadWhileAnErrorBoxIsOpenIsAnnouncedAtOnce) {
  Tdat dat;
  dat.sc.SetStrings(TextsWithBroken(scGetObjednavky));
  dat.Announce(CanteenWorld::chipA);
  ASSERT_EQ(OpenBoxes().size(), 1);
  QMessageBox *box = OpenBoxes().first();
  EXPECT_EQ(box->windowTitle(), "CHYBA");
  // The same failure again does not stack a second box.
  dat.Announce(CanteenWorld::chipA);
  EXPECT_EQ(OpenBoxes().size(), 1);

  // The next diner, the box still open: announced and marked at once.
  dat.sc.SetStrings(CanteenCommandTexts());
  dat.Announce(CanteenWorld::chipB);
  EXPECT_EQ(clipsHeard(), QStringList({"gulas", "1_v", "kus"}));
  EXPECT_EQ(OrderMark(world, 9003), "1");
  ASSERT_EQ(OpenBoxes().size(), 1);

  // Closing the box announces nothing more; the repeat is counted in the log.
  box->buttons().first()->click();
  QApplication::processEvents();
  EXPECT_TRUE(OpenBoxes().isEmpty());
  EXPECT_EQ(clipsHeard(), QStringList({"gulas", "1_v", "kus"}));
  EXPECT_EQ(OrderMark(world, 9001), "0");
  const QString log = ProgramLogText(home);
  EXPECT_TRUE(log.contains("nowhere_table") && log.contains("1x znovu")) << log.toStdString();
}

// A sink that stands for an open box: while it is shown the reader delivers the next chip and
// the program handles its events.
class BoxThatReadsAChip : public MessageBoxes {
public:
  explicit BoxThatReadsAChip(Tdat &dat) : dat_(dat), previous_(&CurrentMessageBoxes()) {
    SetMessageBoxes(this);
  }
  ~BoxThatReadsAChip() override { SetMessageBoxes(previous_); }
  void show(const QString &text, int) override {
    shown << text;
    if (!std::exchange(delivered_, true))
      dat_.Announce(CanteenWorld::chipB);
    QApplication::processEvents();
  }
  QStringList shown;

private:
  Tdat &dat_;
  MessageBoxes *previous_;
  bool delivered_ = false;
};

TEST_F(ServingTest, ChipDeliveredWhileABoxIsShownIsAnnouncedWithoutAClick) {
  Tdat dat;
  BoxThatReadsAChip box(dat);
  // The meals are announced, then the buffet items cannot be read: a box, and chipB meanwhile.
  dat.sc.SetStrings(TextsWithBroken(scGetBufetObj));
  dat.Announce(CanteenWorld::chipA);
  EXPECT_EQ(clipsHeard(), QStringList({"gulas", "1_v", "kus_v", "svickova", "2_v", "kusy", "gulas",
                                       "1_v", "kus"}));
  EXPECT_EQ(OrderMark(world, 9003), "1");
  EXPECT_EQ(box.shown.size(), 2); // chipA's buffet and chipB's
  EXPECT_FALSE(dat.Announcing());
}

} // namespace
