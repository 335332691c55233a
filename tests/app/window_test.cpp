// The main window at the counter: a dialog never holds a diner up, a data source is switched
// only when it answers, numeric settings stay within bounds and every glyph says what it does.
// Offscreen, on the test database, a pty display and ALSA.
#include "app/data_source_check.h"
#include "app/udata.h"
#include "app/ufmain.h"
#include "data_module_fixture.h"
#include "filter/filter_dialog.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

namespace {

using WindowTest = DataModuleTest;

const QStringList kChipAHeard = {"gulas", "1_v",   "kus_v", "svickova", "2_v",
                                 "kusy",  "kolac", "3",     "kusy"};

// The chip reader typing chip A into the window that has the keyboard: ";1234567890" reads as
// the code 87654321.
void PostChipA(QWindow *window) {
  const QString typed = QStringLiteral(";1234567890");
  for (const QChar c : typed) {
    const int key = c == u';' ? Qt::Key_Semicolon : Qt::Key_0 + (c.unicode() - u'0');
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, c));
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, c));
  }
}

TfFiltr *OpenFilterDialog(TfMain &window) {
  for (TfFiltr *dialog : window.findChildren<TfFiltr *>())
    if (dialog->isVisible())
      return dialog;
  return nullptr;
}

TEST_F(WindowTest, ChipReadWhileTheFilterDialogIsOpenIsServedAtOnce) {
  Tdat dat;
  TfMain window(dat);
  window.show();
  // Should the dialog wait for itself to be closed, it is closed after a while, and fails.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    if (TfFiltr *dialog = OpenFilterDialog(window))
      dialog->reject();
  });
  watchdog.start(8000);
  window.actFilter->trigger();
  TfFiltr *dialog = OpenFilterDialog(window);
  ASSERT_NE(dialog, nullptr) << "the filter dialog held the window until it was closed";
  ASSERT_TRUE(dialog->windowHandle());

  QElapsedTimer sinceRead;
  qint64 servedAfterMs = -1;
  QObject::connect(&dat, &Tdat::announcingChanged, [&](bool announcing) {
    if (announcing && servedAfterMs < 0)
      servedAfterMs = sinceRead.elapsed();
  });
  sinceRead.start();
  PostChipA(dialog->windowHandle());
  EXPECT_TRUE(ProcessEventsUntil(
      [&] { return servedAfterMs >= 0 && !dat.Announcing() && clipsHeard() == kChipAHeard; },
      20000))
      << clipsHeard().join(' ').toStdString();
  EXPECT_GE(servedAfterMs, 0);
  EXPECT_LT(servedAfterMs, 1000);
  EXPECT_EQ(world.value("select VydanoKusu from tobjednavky where objednavka_id = 9002"), "2");
  EXPECT_EQ(OpenFilterDialog(window), dialog) << "the dialog stays open meanwhile";

  // Closed in any way, its choice applies.
  dialog->reject();
  EXPECT_TRUE(dat.nast.ItemByValueName("Filt")->AsString().contains("Kateg=0"));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(WindowTest, NoDialogOpensWhileAnnouncing) {
  Tdat dat;
  TfMain window(dat);
  window.show();
  bool checked = false, dialogSeen = false;
  // A dialog waiting to be closed inside the announcement is closed, and fails.
  QTimer closer;
  closer.setInterval(50);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (TfFiltr *dialog = OpenFilterDialog(window)) {
      dialogSeen = true;
      dialog->reject();
    }
  });
  closer.start();
  QTimer during;
  during.setInterval(0);
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (checked || !dat.Announcing())
      return;
    checked = true;
    EXPECT_FALSE(window.actFilter->isEnabled());
    EXPECT_FALSE(window.actSaveIni->isEnabled());
    // Clicks queued before the buttons went grey still reach the handlers.
    window.cbDataSource->setEditText("nosuchdsn");
    window.actFilterExecute();
    window.actSaveIniExecute();
  });
  during.start();
  window.eKodCipu->setText(CanteenWorld::chipA);
  window.actPlay->trigger();
  ProcessEventsUntil([] { return false; }, 200); // a dialog opened at the end shows up too
  during.stop();
  closer.stop();

  EXPECT_TRUE(checked);
  EXPECT_FALSE(dialogSeen);
  EXPECT_EQ(clipsHeard(), kChipAHeard);
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text.toStdString();
  EXPECT_EQ(dat.conn.DataSourceInUse(), RequiredEnv("HLASATEL_DB_DSN"));
  EXPECT_TRUE(window.actFilter->isEnabled());
  EXPECT_TRUE(window.actSaveIni->isEnabled());
}

// The fixture's data sources and one more, "druha", on a database of its own whose voice
// table holds only the clip "jinde", in an odbc.ini of this test's own.
class DataSourceSwitchTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    const QString fixtureDb = RequiredEnv("HLASATEL_DB_NAME");
    world.exec("drop database if exists " + otherDb);
    world.exec("create database " + otherDb);
    const QString tables =
        world.value("select group_concat(table_name) from information_schema.tables where "
                    "table_schema = '" +
                    fixtureDb + "' and table_type = 'BASE TABLE'");
    for (const QString &table : tables.split(','))
      world.exec(QString("create table %1.%2 like %3.%2").arg(otherDb, table, fixtureDb));
    world.exec("insert into " + otherDb + ".tsnd (snd_id, Ident) values (1, 'jinde')");

    original_ = qgetenv("ODBCINI");
    QFile fixture(QString::fromLocal8Bit(original_));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QFile ini(iniDir_.filePath("odbc.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(fixture.readAll() +
              "\n[druha]\nDriver=MariaDB\nSOCKET=" + RequiredEnv("HLASATEL_DB_SOCKET").toUtf8() +
              "\nDATABASE=" + otherDb.toUtf8() + "\nUSER=root\nPASSWORD=\nCHARSET=utf8mb4\n");
    ini.close();
    qputenv("ODBCINI", QFile::encodeName(ini.fileName()));
  }
  void TearDown() override {
    qputenv("ODBCINI", original_);
    world.exec("drop database if exists " + otherDb);
    WindowTest::TearDown();
  }

  QString savedDataSource() {
    QFile ini(home.filePath("Hlasatel.ini"));
    EXPECT_TRUE(ini.open(QIODevice::ReadOnly));
    for (const QByteArray &line : ini.readAll().split('\n'))
      if (line.startsWith("DataSource="))
        return QString::fromLatin1(line.mid(11)).trimmed();
    return "(none)";
  }
  QStringList voiceIdents(Tdat &dat) {
    QStringList idents;
    if (dat.qVoice.Active())
      dat.qVoice.FieldValuesToList("Ident", idents, QString());
    return idents;
  }

  const QString otherDb = QString("hlasatel_druha_%1").arg(QCoreApplication::applicationPid());
  const QString fixtureDsn = RequiredEnv("HLASATEL_DB_DSN");

private:
  QByteArray original_;
  QTemporaryDir iniDir_;
};

TEST_F(DataSourceSwitchTest, ADataSourceThatDoesNotAnswerIsNotTaken) {
  const struct {
    const char *dataSource;
    const char *reason; // part of the driver's or the program's reason
  } cases[] = {
      {"nosuchdsn", "Data source name not found"},
      {"druha;PORT=1", "may not contain"},
      {"", "No ODBC data source is set"},
  };
  Tdat dat;
  TfMain window(dat);
  window.show();
  const QStringList fixtureIdents = voiceIdents(dat);
  ASSERT_TRUE(fixtureIdents.contains("jizvydano"));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.dataSource);
    boxes.boxes.clear();
    window.cbDataSource->setEditText(c.dataSource);
    window.eFormat->setText("#ident#");
    window.actSaveIniExecute();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].kind, mkError);
    const QString text = boxes.boxes[0].text;
    EXPECT_TRUE(text.startsWith(QString("Zdroj dat ODBC \"%1\" nelze použít; platí dál \"%2\" a "
                                        "ostatní nastavení bylo uloženo.\nDůvod: ")
                                    .arg(c.dataSource, fixtureDsn)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
    // Nothing switched: the file, the window, the connection and the voice table.
    EXPECT_EQ(savedDataSource(), fixtureDsn);
    EXPECT_EQ(window.cbDataSource->currentText(), fixtureDsn);
    EXPECT_EQ(dat.nast.ItemByValueName("DataSource")->AsString(), fixtureDsn);
    EXPECT_EQ(dat.conn.DataSourceInUse(), fixtureDsn);
    EXPECT_EQ(voiceIdents(dat), fixtureIdents);
    // The rest of the settings was saved.
    EXPECT_EQ(dat.nast.ItemByValueName("Format")->AsString(), "#ident#");
    window.eFormat->setText("#ident# - - #pocet# $ks");
  }
}

TEST_F(DataSourceSwitchTest, ADataSourceThatAnswersIsTakenAtOnce) {
  Tdat dat;
  TfMain window(dat);
  window.show();
  window.actSaveIniExecute();
  EXPECT_TRUE(boxes.boxes.empty()) << "unchanged: nothing to say";

  window.cbDataSource->setEditText("druha");
  window.actSaveIniExecute();
  ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.boxes[1].text.toStdString();
  EXPECT_EQ(boxes.boxes[0].kind, mkInformation);
  EXPECT_EQ(boxes.boxes[0].text,
            "Připojeno ke zdroji dat ODBC \"druha\"; nahrávky i počty se berou z něj.");
  EXPECT_EQ(savedDataSource(), "druha");
  EXPECT_EQ(voiceIdents(dat), QStringList({"jinde"}));
  // The counts' query shares the connection, now on the other database.
  EXPECT_EQ(dat.conn.DataSourceInUse(), "druha");
  EXPECT_EQ(ValueText(dat.conn.query("select database()").rows[0][0]), otherDb);
}

// Logs Qt's warnings while it lives.
class WarningLog {
public:
  WarningLog() {
    lines_ = &lines;
    previous_ =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
          if (type == QtWarningMsg)
            *lines_ << text;
        });
  }
  ~WarningLog() {
    qInstallMessageHandler(previous_);
    lines_ = nullptr;
  }
  QStringList lines;

private:
  static inline QStringList *lines_ = nullptr;
  QtMessageHandler previous_;
};

TEST_F(WindowTest, NumericSettingsOutOfBoundsTakeTheirDefaults) {
  const struct {
    const char *key;
    const char *stored;
    int used;
  } cases[] = {
      {"Termid", "-3", 0},       {"CilovaHlasitost", "-90", -18},
      {"RepeatWindow", "-1", 3}, {"DbTimeout", "0", 5},
      {"Termid", "pet", 0},      {"CilovaHlasitost", "-23", -23},
      {"Termid", "12", 12},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
    writeIni({{"DataSource", RequiredEnv("HLASATEL_DB_DSN")}, {c.key, c.stored}});
    WarningLog warnings;
    Tdat dat;
    TfMain window(dat);
    window.show(); // the window's fields take the values
    EXPECT_EQ(dat.nast.ItemByValueName(c.key)->AsInteger(), c.used);
    if (QString(c.key) == "Termid") {
      EXPECT_EQ(window.seIdTerm->value(), c.used);
    }
    if (QString(c.key) == "CilovaHlasitost") {
      EXPECT_EQ(window.seCilova->value(), c.used);
    }
    const bool replaced = QString::number(c.used) != QString::fromUtf8(c.stored);
    EXPECT_EQ(warnings.lines.filter(QString(c.key) + "=").size(), replaced ? 1 : 0)
        << warnings.lines.join('\n').toStdString();
  }
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text.toStdString();
}

TEST_F(WindowTest, EveryButtonWithoutTextSaysWhatItDoes) {
  Tdat dat;
  TfMain window(dat);
  window.show();
  int glyphOnly = 0;
  for (const QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
    if (!button->text().isEmpty() || !button->isVisibleTo(&window))
      continue;
    ++glyphOnly;
    EXPECT_FALSE(button->toolTip().isEmpty()) << button->metaObject()->className();
  }
  EXPECT_GE(glyphOnly, 7); // play, record, stop, store, save settings, display test, filter
}

} // namespace
