// The announcement through the real parts: the test database over ODBC, the display on a
// pseudo-terminal, the clips decoded and played into an ALSA FIFO.
#include "app/udata.h"
#include "app/ufmain.h"
#include "common/test_support.h"
#include "counter/canteen_sql.h"
#include "data_module_fixture.h"
#include "pty_peer.h"
#include "sound_capture.h"

#include "data/text_utils.h"
#include "reader/hook_events.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using AnnounceTest = DataModuleTest;

TEST_F(AnnounceTest, StartUpGreetsOpensVoicesAndArmsCounts) {
  Tdat dat;
  EXPECT_EQ(dat.ProgramFolder(), AddBackslash(home.path()));
  EXPECT_TRUE(dat.qVoice.Active());
  EXPECT_TRUE(dat.counts().IdleDue());
  EXPECT_TRUE(dat.counts().TimerOn());
  EXPECT_TRUE(dat.tim.isActive());
  EXPECT_EQ(dat.tim.interval(), 10000);
  // Connecting clears the display; both rows centred.
  EXPECT_EQ(display.readQuiet(),
            kClear + Line(1, "\x1b\x6c\x08\x01VOXTEC") + Line(2, "\x1b\x6c\x07\x02Hlasatel"));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(AnnounceTest, ChipShowsSpeaksAndMarksMealsThenBuffet) {
  Tdat dat;
  display.readQuiet();
  dat.Announce(CanteenWorld::chipA);

  const QByteArray soup = "Gulasova polevka 1ks", beef = "Svickova         2ks",
                   cake = "Kolac            3ks";
  EXPECT_EQ(display.readQuiet(),
            kClear + Line(1, soup) + Line(1, beef) + Line(2, soup) + Line(1, cake) + Line(2, beef));
  // Inside a pass the "_v" variants where they exist; the last word of each pass plain.
  EXPECT_EQ(clipsHeard(), QStringList({"gulas", "1_v", "kus_v", "svickova", "2_v", "kusy", "kolac",
                                       "3", "kusy"}));
  EXPECT_EQ(world.value("select concat(VydanoKusu, ' ', VydejPosledniDatum = curdate(), ' ', "
                        "VydanoZdroj) from tobjednavky where objednavka_id = 9002"),
            "2 1 10");
  EXPECT_EQ(world.value("select concat(VydanoKusu, ' ', VydanoZdroj) from tobjednavky "
                        "where objednavka_id = 9001"),
            "1 10");
  EXPECT_EQ(world.value("select concat(vyd, ' ', id_vyd, ' ', vyddt is not null) from poh "
                        "where id = 9001"),
            "1 10 1");
  EXPECT_TRUE(dat.counts().IdleDue());
  EXPECT_TRUE(dat.counts().TimerOn());
  EXPECT_EQ(dat.announcement().PrevItemLine, QString::fromLatin1(cake));
  // The voice grid's row ends on the last clip played.
  EXPECT_EQ(dat.qVoice.FieldAsString("Ident"), "kusy");
  EXPECT_TRUE(boxes.boxes.empty());

  // A second read (after the repeat window) finds the same items handed out: the other
  // template and "VYD ".
  clock.advance(3000);
  capture->clear();
  world.exec("update tobjednavky set VydejPosledniCas = '01:02:03' where objednavka_id = 9001");
  dat.Announce(CanteenWorld::chipA);
  // Not marked again: the record of the first hand-out stays.
  EXPECT_EQ(world.value("select VydejPosledniCas from tobjednavky where objednavka_id = 9001"),
            "01:02:03");
  EXPECT_EQ(display.readQuiet(),
            kClear + Line(1, "VYD Gulasova pol 1ks") + Line(1, "VYD Svickova     2ks") +
                Line(2, "VYD Gulasova pol 1ks") + Line(1, "VYD Kolac        3ks") +
                Line(2, "VYD Svickova     2ks"));
  EXPECT_EQ(clipsHeard(),
            QStringList({"jizvydano", "gulas", "jizvydano", "svickova", "jizvydano", "kolac"}));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(AnnounceTest, RepeatWindowOutOfItsBoundsIsTheDefaultThreeSeconds) {
  for (const char *stored : {"-1", "4294967297", "x"}) {
    SCOPED_TRACE(stored);
    writeIni({{"Format", "#ident# - - #pocet# $ks"},
              {"VydFormat", "jizvydano - #ident#"},
              {"DataSource", RequiredEnv("HLASATEL_DB_DSN")},
              {"DispCom", RequiredEnv("HLASATEL_PTY_A")},
              {"UseDisp", "1"},
              {"RepeatWindow", stored}});
    Tdat dat;
    display.readQuiet();
    dat.Announce(CanteenWorld::chipA);
    EXPECT_FALSE(display.readQuiet().isEmpty());
    clock.advance(2000);
    dat.Announce(CanteenWorld::chipA); // a repeat
    EXPECT_EQ(display.readQuiet(), QByteArray());
    clock.advance(1500);
    dat.Announce(CanteenWorld::chipA); // past the 3 s: announced again
    EXPECT_FALSE(display.readQuiet().isEmpty());
    clock.advance(10000);
  }
}

TEST_F(AnnounceTest, EmptyClipIsMissingAndEachMissingWordIsLoggedOnce) {
  world.exec("update tsnd set snd = '' where Ident = 'kus_v'");      // the plain kus instead
  world.exec("update tsnd set snd = null where Ident = 'svickova'"); // nothing to say
  Tdat dat;
  dat.Announce(CanteenWorld::chipA);
  EXPECT_EQ(clipsHeard(),
            QStringList({"gulas", "1_v", "kus", "2_v", "kusy", "kolac", "3", "kusy"}));
  const QString line =
      " Chybí nahrávka \"svickova\" (položka Svíčková, kód " + CanteenWorld::chipA + ")\r\n";
  QFile log(home.filePath("LOGS/chybejici_nahravky.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString logged = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(logged.endsWith(line)) << logged.toStdString();
  EXPECT_EQ(logged.count("\n"), 1) << "only the word without any clip";
  log.close();

  // The second read the same day (after the repeat window) says it again, but the log knows
  // it already.
  clock.advance(3000);
  capture->clear();
  dat.Announce(CanteenWorld::chipA);
  EXPECT_EQ(clipsHeard(), QStringList({"jizvydano", "gulas", "jizvydano", "jizvydano", "kolac"}));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(log.readAll()), logged);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(AnnounceTest, QuoteInCodeCannotBreakOrExtendTheQuery) {
  Tdat dat;
  display.readQuiet();
  for (const QString &code : {QStringLiteral("x' or '1'='1"), QStringLiteral("87654321'#"),
                              QStringLiteral("\\' or 1=1 -- ")}) {
    dat.Announce(code);
    EXPECT_TRUE(boxes.boxes.empty()) << code.toStdString();
  }
  EXPECT_EQ(display.readQuiet(), QByteArray());
  EXPECT_TRUE(tonesHeard().empty());
  EXPECT_EQ(world.value("select count(*) from tobjednavky where VydanoZdroj = 10"), "0");
}

TEST_F(AnnounceTest, FailedQueryIsReportedOnceAndCountsComeBack) {
  Tdat dat;
  display.readQuiet();
  TStrs broken = CanteenCommandTexts();
  QStringList items = broken.items();
  items[scGetObjednavky] = QStringLiteral("#Get Objednavky\r\n\r\nselect * from nonexistent_table "
                                          "where cipkod = '%0:s'\r\n");
  dat.sc.SetStrings(TStrs(items));

  dat.Announce(CanteenWorld::chipA);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].kind, mkError);
  EXPECT_TRUE(boxes.boxes[0].text.contains("nonexistent_table"))
      << boxes.boxes[0].text.toStdString();
  EXPECT_TRUE(QFile::exists(home.filePath("LOGS/qWorkx.log")));
  EXPECT_TRUE(dat.counts().IdleDue());
  EXPECT_TRUE(dat.counts().TimerOn());
  EXPECT_FALSE(dat.Announcing());
  EXPECT_EQ(world.value("select count(*) from poh where id = 9001 and vyd = 1"), "0");

  // The program goes on: with the texts mended the next read is announced.
  dat.sc.SetStrings(CanteenCommandTexts());
  dat.Announce(CanteenWorld::chipB);
  EXPECT_EQ(world.value("select VydanoKusu from tobjednavky where objednavka_id = 9003"), "1");
}

TEST_F(AnnounceTest, CodeLongerThanAnyChipIsRejectedBeforeAnySql) {
  Tdat dat;
  display.readQuiet();
  const QString handedOut = world.value("select sum(VydanoKusu) from tobjednavky");
  for (const qsizetype length : {qsizetype(65), qsizetype(4 * 1024 * 1024)}) {
    SCOPED_TRACE(length);
    dat.Announce(QString(length, QLatin1Char('7')));
    EXPECT_TRUE(dat.work.Query().SQL().isEmpty()) << "no query was built";
  }
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(clipsHeard().isEmpty());
  EXPECT_EQ(world.value("select sum(VydanoKusu) from tobjednavky"), handedOut);
  QFile log(home.filePath("LOGS/hlasatel.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray logged = log.readAll();
  EXPECT_TRUE(logged.contains("Code of 65 characters rejected (longest 64): 7777"));
  EXPECT_TRUE(logged.contains("Code of 4194304 characters rejected"));
  EXPECT_LT(logged.size(), 1024) << "the log holds the start of a code, not all of it";

  // A code of the longest length is looked up (and owes nothing).
  dat.Announce(QString(64, QLatin1Char('7')));
  EXPECT_FALSE(dat.work.Query().SQL().isEmpty());
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(AnnounceTest, CodeReadDuringAnnouncementIsAnnouncedAfterIt) {
  Tdat dat;
  display.readQuiet();
  // Delivered while the first announcement lets queued events through.
  QTimer::singleShot(0, &dat, [&] { dat.Announce(CanteenWorld::chipB); });
  dat.Announce(CanteenWorld::chipA);

  EXPECT_EQ(clipsHeard(), QStringList({"gulas", "1_v", "kus_v", "svickova", "2_v", "kusy", "kolac",
                                       "3", "kusy", "gulas", "1_v", "kus"}));
  const QByteArray shown = display.readQuiet();
  EXPECT_TRUE(shown.endsWith(kClear + Line(1, "Gulasova polevka 1ks"))) << shown.toStdString();
  EXPECT_EQ(world.value("select VydanoKusu from tobjednavky where objednavka_id = 9003"), "1");
  EXPECT_EQ(world.value("select vyd from poh where id = 9001"), "1");
  EXPECT_FALSE(dat.Announcing());
}

TEST_F(AnnounceTest, SettingsFileWithoutSetupGivesTheWindowsDefaultsAndAWarning) {
  const QByteArray files[] = {"[Nastaveni]\r\nFormat=x\r\nDataSource=elsewhere\r\n",
                              QByteArray("\x00\xff\x13garbage\x00", 11)};
  for (const QByteArray &bytes : files) {
    SCOPED_TRACE(bytes.toHex().toStdString());
    QFile ini(home.filePath("Hlasatel.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(bytes);
    ini.close();
    boxes.boxes.clear();
    Tdat dat;
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, kNoSetupMessage.arg("Hlasatel.ini"));
    EXPECT_EQ(boxes.boxes[0].kind, mkWarning);
    EXPECT_EQ(boxes.boxes[1].text, kNoDataSourceMessage);
    EXPECT_EQ(dat.nast.ItemByValueName("Format")->AsString(), "#ident# - - #pocet# $ks");
    EXPECT_EQ(dat.nast.ItemByValueName("VydFormat")->AsString(), "jizvydano - #ident#");
    EXPECT_EQ(dat.nast.ItemByValueName("KusPolF")->AsString(), "#ident#");
    EXPECT_TRUE(dat.nast.ItemByValueName("UseDisp")->AsBoolean());
    EXPECT_EQ(dat.nast.ItemByValueName("DispCom")->AsString(), "COM1");
    EXPECT_FALSE(dat.conn.Connected());
    EXPECT_FALSE(dat.qVoice.Active());
  }
}

TEST_F(AnnounceTest, TemplatesFromTheSettingsFile) {
  // Count 1 with KusPol set uses the per-piece template; the display switched off.
  writeIni({{"Format", "#ident# - - #pocet# $ks"},
            {"KusPolF", "#ident#  #nosuchfield#"},
            {"KusPol", "1"},
            {"VydFormat", ""},
            {"DataSource", RequiredEnv("HLASATEL_DB_DSN")},
            {"DispCom", RequiredEnv("HLASATEL_PTY_A")},
            {"UseDisp", "0"}});
  Tdat dat;
  display.readQuiet();
  dat.Announce(CanteenWorld::chipB);
  // "gulas", then an empty word, which is silent; the unknown placeholder stays a word and
  // is silent too.
  EXPECT_EQ(clipsHeard(), QStringList({"gulas"}));
  EXPECT_EQ(display.readQuiet(), QByteArray());
  EXPECT_EQ(dat.announcement().PrevItemLine, QString());
  EXPECT_EQ(world.value("select VydanoKusu from tobjednavky where objednavka_id = 9003"), "1");
}

TEST_F(AnnounceTest, WithoutDatabaseStartUpReportsAndAnnouncementGoesOn) {
  writeIni({{"DataSource", "no_such_data_source"},
            {"UseDisp", "1"},
            {"DispCom", RequiredEnv("HLASATEL_PTY_A")},
            {"Format", "#ident#"}});
  Tdat dat;
  EXPECT_FALSE(dat.qVoice.Active());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(QFile::exists(home.filePath("LOGS/qVoice.log")));
  dat.Announce(CanteenWorld::chipA);
  EXPECT_EQ(boxes.boxes.size(), 2u); // the meals query's box, and nothing more
  EXPECT_TRUE(dat.counts().TimerOn());
  EXPECT_TRUE(dat.counts().IdleDue());
}

TEST_F(AnnounceTest, ChipReadWhileTheServerDoesNotAnswerIsReportedAndTheNextIsServed) {
  writeIni({{"Format", "#ident# - - #pocet# $ks"},
            {"DataSource", RequiredEnv("HLASATEL_DB_DSN")},
            {"DispCom", RequiredEnv("HLASATEL_PTY_A")},
            {"DbTimeout", "2"}});
  Tdat dat;
  ASSERT_TRUE(dat.qVoice.Active());
  SilentListener silent;
  dat.conn.SetConnectionString(silent.connectionString());

  QElapsedTimer took;
  took.start();
  dat.Announce(CanteenWorld::chipB);
  EXPECT_LT(took.elapsed(), 15000);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(world.value("select VydanoKusu from tobjednavky where objednavka_id = 9003"), "0");

  // The server answers again: the next read is announced and marked, without a restart.
  dat.conn.SetConnectionString(QStringLiteral("Data Source=") + RequiredEnv("HLASATEL_DB_DSN"));
  dat.Announce(CanteenWorld::chipB);
  EXPECT_EQ(clipsHeard(), QStringList({"gulas", "1_v", "kus"}));
  EXPECT_EQ(world.value("select VydanoKusu from tobjednavky where objednavka_id = 9003"), "1");
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(AnnounceTest, StoredFilePlaysFromTheGrid) {
  Tdat dat;
  ASSERT_TRUE(dat.qVoice.Locate("Ident", "jizvydano", loCaseInsensitive));
  const QString file = home.filePath("new.mp3");
  QFile mp3(file);
  ASSERT_TRUE(mp3.open(QIODevice::WriteOnly));
  mp3.write(ToneMp3(CanteenWorld::Tones()["kolac"]));
  mp3.close();
  dat.StoreClipFromFile(file);
  dat.PlayCurrentClip();
  EXPECT_EQ(clipsHeard(), QStringList({"kolac"}));
  EXPECT_EQ(world.value("select length(snd) from tsnd where snd_id = 9004"),
            QString::number(QFileInfo(file).size()));

  // A missing file is reported once and changes nothing.
  dat.StoreClipFromFile(home.filePath("missing.mp3"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(boxes.boxes[0].text.startsWith("Soubor "));
}

} // namespace

namespace {

// A chip read in another program, as the system-wide key sources bring it: ";" and the digits
// in the order the reader sends them.
void ReadChipElsewhere(const QString &sent) {
  QCoreApplication::postEvent(QCoreApplication::instance(), new HookEvent({u';'}));
  for (QChar digit : sent)
    QCoreApplication::postEvent(QCoreApplication::instance(), new HookEvent({digit.unicode()}));
}

TEST_F(AnnounceTest, MainWindowReaderHandlerAndSettings) {
  QFile(home.filePath("a.mp3")).open(QIODevice::WriteOnly);
  Tdat dat;
  TfMain window(dat);
  window.show(); // FormShow: the file list and the settings into the controls
  EXPECT_EQ(window.windowTitle(), "Stravko-Voice");
  EXPECT_EQ(window.size(), QSize(601, 573));
  EXPECT_EQ(window.eFormat->text(), "#ident# - - #pocet# $ks");
  EXPECT_EQ(window.eVydFormat->text(), "jizvydano - #ident#");
  EXPECT_FALSE(window.chbKusPol->isChecked());
  EXPECT_FALSE(window.eKusPol->isEnabled());
  EXPECT_TRUE(window.cgbDisplay->isChecked());
  EXPECT_EQ(window.cbFileName->count(), 1);
  EXPECT_EQ(window.actSaveIni->toolTip(), "Uložit nastavení");

  // A chip read of ten characters: reversed, its last eight are the code.
  QString sent = "90" + CanteenWorld::chipB; // "9011112222" as the label shows it
  std::reverse(sent.begin(), sent.end());
  ReadChipElsewhere(sent);
  // The label shows the read, and by then the key's handler has announced it.
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return window.lRead->text() == "90" + CanteenWorld::chipB; }));
  EXPECT_EQ(world.value("select VydanoKusu from tobjednavky where objednavka_id = 9003"), "1");
  EXPECT_TRUE(window.dbgVoice->isEnabled());

  // A failing announcement leaves the grid enabled as well.
  TStrs broken = CanteenCommandTexts();
  QStringList items = broken.items();
  items[scGetObjednavky] = QStringLiteral("#Get Objednavky\r\nselect nonsense from nowhere '%0:s'");
  dat.sc.SetStrings(TStrs(items));
  clock.advance(3000); // past the repeat window
  ReadChipElsewhere(sent);
  ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.boxes.empty(); }));
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(window.dbgVoice->isEnabled());
  EXPECT_TRUE(dat.counts().TimerOn());

  // Saving writes the controls into the file.
  window.eFormat->setText("#ident#");
  window.chbKusPol->setChecked(true);
  EXPECT_TRUE(window.eKusPol->isEnabled());
  window.actSaveIniExecute();
  EXPECT_EQ(dat.nast.ItemByValueName("Format")->AsString(), "#ident#");
  QFile ini(home.filePath("Hlasatel.ini"));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QByteArray saved = ini.readAll();
  EXPECT_TRUE(saved.contains("Format=#ident#\r\n")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("DispCom=" + RequiredEnv("HLASATEL_PTY_A").toLocal8Bit()))
      << saved.toStdString();
}

} // namespace
