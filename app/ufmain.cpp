/*
 * Builds the main window's fixed-size layout, binds its controls to the named settings items, and
 * routes each button, grid and reader event to the data module inside RunReported. The
 * constructor's order matters: actions come first because CreateControls hands them to buttons,
 * BindSettings needs the controls to exist, and FormCreate then starts the chip reader on the
 * device named in the settings. A show from the program fills the file list and pushes the
 * settings into the controls. While an announcement runs, datAnnouncingChanged greys what would
 * disturb the voice table or the connection, and afterwards restores the operator's voice row.
 */
#include "app/ufmain.h"

#include "app/data_source_check.h"
#include "app/top_level.h"
#include "app/udata.h"
#include "controls/dataset_model.h"
#include "counter/setting_bounds.h"
#include "data/message_box.h"
#include "data/text_utils.h"
#include "filter/filter_dialog.h"
#include "reader/input_devices.h"

#include <QAbstractButton>
#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// The style hint and fixed pitch let Qt fall back to some monospaced face wherever the named
// family is not installed.
QFont FixedFont() {
  QFont font(QStringLiteral("Fixedsys"));
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  return font;
}

} // namespace

TfMain::TfMain(Tdat &dat, QWidget *parent) : QWidget(parent), dat(dat) {
  setWindowTitle(QStringLiteral("Stravko-Voice"));
  // A single fixed border with the system menu and minimising only.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // CreateControls places every control at absolute coordinates worked out from this 601 by 573
  // size, so changing it means moving those coordinates too.
  setFixedSize(601, 573);
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  CreateActions();
  CreateControls();
  BindSettings();
  // Without a known screen the window keeps its default position.
  if (const QScreen *screen = this->screen())
    move(screen->availableGeometry().center() - rect().center());

  // The reader's progress text goes straight to the label, while each finished code is announced
  // through klavPrecteno under RunReported.
  connect(&klav, &ChipReader::read, lRead, &QLabel::setText);
  connect(&klav, &ChipReader::codeRead, this,
          [this](const QString &code) { RunReported([&] { klavPrecteno(code); }); });

  tc.setHideApp(true);
  tc.setToolTip(QStringLiteral("Hlasatel - hlasový výdej"));
  // The tray uses the same image-list entry as the play action, index 2 of dat.il.
  tc.setIcon(QIcon(QPixmap::fromImage(dat.il[2])));
  tc.setShowIcon(true);
  // A left click on the tray icon toggles the window between shown and hidden.
  tc.OnLeftClick = [this](TTrayComp *) { tcLeftClick(); };
  // Keeps the actions and the voice grid in step with whether an announcement is running.
  connect(&dat, &Tdat::announcingChanged, this, &TfMain::datAnnouncingChanged);

  // Runs last, so the reader's first read already finds the label and the code handler connected
  // above.
  FormCreate();
}

TfMain::~TfMain() = default;

// The button mirrors the action's icon, tooltip and enabled state, so greying an action also greys
// its button.
QToolButton *TfMain::ActionButton(QWidget *parent, QAction *action, int x, int y) {
  auto *button = new QToolButton(parent);
  button->setDefaultAction(action);
  button->setAutoRaise(true); // flat
  button->setIconSize(QSize(32, 32));
  button->setGeometry(x, y, 48, 46);
  return button;
}

void TfMain::CreateActions() {
  // Each action takes its icon from dat.il by index and runs its member handler inside
  // RunReported, like every other event handler in this window.
  auto make = [this](int image, const QString &hint, void (TfMain::*handler)()) {
    auto *action = new QAction(QIcon(QPixmap::fromImage(dat.il[image])), QString(), this);
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this,
            [this, handler] { RunReported([&] { (this->*handler)(); }); });
    return action;
  };
  // The buttons show only their glyphs: the hint says what each does.
  actPlay = make(2, QStringLiteral("Ohlásit kód z pole Test"), &TfMain::actPlayExecute);
  actRec = make(0, QStringLiteral("Nahrávat z mikrofonu do souboru"), &TfMain::actRecExecute);
  actStop = make(1, QStringLiteral("Zastavit nahrávání"), &TfMain::actStopExecute);
  actSave = make(3, QStringLiteral("Uložit soubor jako nahrávku vybraného slova"),
                 &TfMain::actSaveExecute);
  actSaveIni = make(4, QStringLiteral("Uložit nastavení"), &TfMain::actSaveIniExecute);
  actTestDispl =
      make(5, QStringLiteral("Zkouška displeje: datum a čas"), &TfMain::actTestDisplExecute);
  actFilter = make(6, QStringLiteral("Filtr počtů na displeji"), &TfMain::actFilterExecute);
  // Unlike the other actions this one has text and no image, which its button bMissing shows.
  actMissing = new QAction(QStringLiteral("Obnovit"), this);
  actMissing->setToolTip(QStringLiteral("Znovu zjistit, které nahrávky chybějí"));
  connect(actMissing, &QAction::triggered, this,
          [this] { RunReported([this] { actMissingExecute(); }); });
}

// The left group takes 244 pixels and the right frame the other 357, stacked into setup (0 to
// 364), recording (364 to 460), reader (460 to 520) and playback (520 to 573) groups.
void TfMain::CreateControls() {
  gbVoice = new QGroupBox(QStringLiteral("Voice DB"), this);
  gbVoice->setGeometry(0, 0, 244, 573);
  dsVoice = new DataSetModel(&dat.qVoice, this);
  dsWorkx = new DataSetModel(&dat.work.Query(), this);
  dbgVoice = new TDBGridX(gbVoice);
  // Height 573 - 18 - 270 - 8 - 96 = 181, so the grid ends at 199, just above the missing-clips
  // label at 205.
  dbgVoice->setGeometry(6, 18, 232, 573 - 18 - 270 - 8 - 96);
  dbgVoice->setModel(dsVoice);
  dbgVoice->setColumns({QStringLiteral("snd_id"), QStringLiteral("Ident"), QStringLiteral("Poz")});
  connect(dbgVoice, &TDBGridX::DblClick, this,
          [this] { RunReported([this] { dbgVoiceDblClick(); }); });
  lMissing = new QLabel(QStringLiteral("Chybějící nahrávky:"), gbVoice);
  lMissing->setGeometry(6, 205, 160, 16);
  bMissing = new QToolButton(gbVoice);
  bMissing->setDefaultAction(actMissing);
  bMissing->setGeometry(6 + 232 - 60, 202, 60, 20);
  lbMissing = new QListWidget(gbVoice);
  lbMissing->setGeometry(6, 224, 232, 70);
  dbgObj = new TDBGridX(gbVoice);
  // Top at 573 - 270 - 4 = 299, so the counts grid fills the bottom 270 pixels of the group.
  dbgObj->setGeometry(6, 573 - 270 - 4, 232, 270);
  dbgObj->setModel(dsWorkx);
  dbgObj->setColumns({QStringLiteral("Ident"), QStringLiteral("Pocet")});
  // The counts grid only shows the work query: read-only and disabled, the operator cannot edit or
  // select its rows.
  dbgObj->setReadOnly(true);
  dbgObj->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgObj->setEnabled(false);
  // The grids' corner buttons, too, show no text.
  for (TDBGridX *grid : {dbgVoice, dbgObj})
    if (auto *corner = grid->findChild<QAbstractButton *>())
      corner->setToolTip(QStringLiteral("Vybrat všechny řádky"));

  epRight = new QFrame(this);
  epRight->setGeometry(244, 0, 601 - 244, 573);
  const int w = epRight->width();

  gbSetup = new QGroupBox(QStringLiteral("Nastavení"), epRight);
  gbSetup->setGeometry(0, 0, w, 364);
  eFormat = new TEditX(gbSetup);
  eFormat->setCaption(QStringLiteral("Formát čtení položek:"));
  eFormat->setGeometry(10, 36, w - 20, 21);
  eFormat->setFont(FixedFont());
  eFormat->setTabOnEnter(true);
  chbKusPol = new TCheckBoxX(gbSetup);
  chbKusPol->setText(QStringLiteral("Kusové položky :"));
  chbKusPol->setGeometry(10, 66, 110, 21);
  connect(chbKusPol, &TCheckBoxX::Click, this, &TfMain::chbKusPolClick);
  eKusPol = new TEditX(gbSetup);
  eKusPol->setGeometry(124, 66, w - 134, 21);
  eKusPol->setFont(FixedFont());
  // Starts disabled; FormShow calls chbKusPolClick once the settings have set the check box.
  eKusPol->setEnabled(false);
  eVydFormat = new TEditX(gbSetup);
  eVydFormat->setCaption(QStringLiteral("Formát vydaných:"));
  eVydFormat->setGeometry(10, 110, w - 20, 21);
  eVydFormat->setFont(FixedFont());
  cbDataSource = new TComboBoxX(gbSetup);
  cbDataSource->setCaption(QStringLiteral("ODBC:"));
  cbDataSource->setGeometry(10, 154, 220, 21);
  cbDataSource->setMaxVisibleItems(20);
  bPlay = ActionButton(gbSetup, actPlay, w - 58, 150);
  eKodCipu = new TEditX(gbSetup);
  eKodCipu->setCaption(QStringLiteral("Test:"));
  eKodCipu->setGeometry(10, 198, 220, 21);
  lRead = new QLabel(QStringLiteral("******************"), gbSetup);
  lRead->setGeometry(10, 222, 220, 16);

  cgbDisplay = new TCheckGroupBoxX(gbSetup);
  cgbDisplay->setTitle(QStringLiteral("Nastaveni dspleje"));
  cgbDisplay->setChecked(true);
  cgbDisplay->setGeometry(10, 242, w - 20, 78);
  lccp = new QLabel(QStringLiteral("Port:"), cgbDisplay);
  lccp->setGeometry(8, 20, 40, 16);
  ccb = new TComComboBox(cgbDisplay);
  ccb->setGeometry(8, 38, 110, 21);
  // Ties the combo to the display connection's port.
  ccb->SetComProperty(cpPort);
  ccb->SetComPort(&dat.displ);
  ccb->AutoApply = true;
  bTestDispl = ActionButton(cgbDisplay, actTestDispl, 124, 20);
  sbFilter = ActionButton(cgbDisplay, actFilter, 174, 20);
  auto *bevel = new QFrame(cgbDisplay);
  bevel->setFrameShape(QFrame::VLine);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setGeometry(226, 16, 4, 56);
  seIdTerm = new TSpinEditX(cgbDisplay);
  seIdTerm->setCaption(QStringLiteral("ID terminálu:"));
  seIdTerm->setGeometry(236, 38, 80, 21);
  bSaveIni = ActionButton(gbSetup, actSaveIni, w - 58, 318 - 0);
  bSaveIni->move(w - 58, 364 - 46 - 4);

  gbZaznam = new QGroupBox(QStringLiteral("Záznam"), epRight);
  gbZaznam->setGeometry(0, 364, w, 96);
  cbFileName = new TComboBoxX(gbZaznam);
  cbFileName->setCaption(QStringLiteral("Soubor:"));
  // Width w - 20 - 150 = 187 leaves room for the three 50-pixel buttons placed from w - 160 = 197
  // onwards.
  cbFileName->setGeometry(10, 40, w - 20 - 3 * 50, 21);
  cbFileName->setMaxVisibleItems(20);
  bRec = ActionButton(gbZaznam, actRec, w - 10 - 150, 22);
  bStop = ActionButton(gbZaznam, actStop, w - 10 - 100, 22);
  bSave = ActionButton(gbZaznam, actSave, w - 10 - 50, 22);
  // The level of what the microphone hears, and whether the silence is being skipped.
  mLevel = new TLevelMeter(gbZaznam);
  mLevel->setGeometry(10, 70, w - 20, 8);
  lSkipping = new QLabel(gbZaznam);
  lSkipping->setGeometry(10, 78, w - 20, 16);
  // Ten and more updates a second, from what the recording stage last measured; only while
  // recording, so that an idle window sleeps.
  timLevel = new QTimer(this);
  // 50 ms gives 20 updates a second.
  timLevel->setInterval(50);
  connect(timLevel, &QTimer::timeout, this, &TfMain::ShowInputLevel);

  // The reader kept for Hlasatel alone; empty reads every keyboard. Applies at the next start,
  // like the data source.
  gbCtecka = new QGroupBox(QStringLiteral("Čtečka"), epRight);
  gbCtecka->setGeometry(0, 460, w, 60);
  cbReaderDevice = new TComboBoxX(gbCtecka);
  cbReaderDevice->setCaption(QStringLiteral("Zařízení (prázdné = všechny klávesnice):"));
  cbReaderDevice->setGeometry(10, 34, w - 20, 21);
  cbReaderDevice->setEditable(true);
  cbReaderDevice->addItem(QString());
  for (const InputDevice &device : ListInputDevices())
    if (device.keyboard)
      cbReaderDevice->addItem(device.links.isEmpty() ? device.name : device.links.first());

  gbZvuk = new QGroupBox(QStringLiteral("Přehrávání"), epRight);
  gbZvuk->setGeometry(0, 520, w, 573 - 520);
  chbVyrovnat = new TCheckBoxX(gbZvuk);
  chbVyrovnat->setText(QStringLiteral("Vyrovnat hlasitost"));
  chbVyrovnat->setGeometry(10, 15, 130, 18);
  seCilova = new TSpinEditX(gbZvuk);
  seCilova->setToolTip(QStringLiteral("Cílová hlasitost"));
  seCilova->setSuffix(QStringLiteral(" LUFS"));
  // The spin box takes its limits from the same bounds object the loudness setting is defined
  // with.
  seCilova->setRange(kTargetLoudnessSetting.min, kTargetLoudnessSetting.max);
  seCilova->setGeometry(150, 14, 80, 20);
  chbPlynule = new TCheckBoxX(gbZvuk);
  chbPlynule->setText(QStringLiteral("Plynulé spojování"));
  chbPlynule->setGeometry(10, 33, 130, 18);
  chbSynteza = new TCheckBoxX(gbZvuk);
  chbSynteza->setText(QStringLiteral("Syntéza chybějících slov"));
  chbSynteza->setGeometry(150, 33, w - 160, 18);
}

// The settings items take the controls now that they exist.
void TfMain::BindSettings() {
  // Each entry pairs a settings item's value name with the control that shows it; every name must
  // exist in dat.nast, because the returned item is dereferenced directly.
  const std::pair<const char *, QObject *> bindings[] = {{"KusPol", chbKusPol},
                                                         {"KusPolF", eKusPol},
                                                         {"Format", eFormat},
                                                         {"DataSource", cbDataSource},
                                                         {"VydFormat", eVydFormat},
                                                         {"CipKod", eKodCipu},
                                                         {"DispCom", ccb},
                                                         {"UseDisp", cgbDisplay},
                                                         {"Termid", seIdTerm},
                                                         {"ReaderDevice", cbReaderDevice},
                                                         {"VyrovnatHlasitost", chbVyrovnat},
                                                         {"CilovaHlasitost", seCilova},
                                                         {"PlynuleSpojovani", chbPlynule},
                                                         {"SyntezaSlov", chbSynteza}};
  for (const auto &[name, control] : bindings)
    dat.nast.ItemByValueName(QString::fromLatin1(name))->setComponent(control);
}

void TfMain::FormCreate() {
  // Starts the reader on the device saved in the settings; whether it started goes to the status
  // holder together with a note on its scope.
  const bool started =
      klav.Start(dat.nast.ItemByValueName(QStringLiteral("ReaderDevice"))->AsString());
  dat.status.ReaderStarted(started, QStringLiteral("own window only"));
}

void TfMain::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Only shows the program causes, such as show() from the tray click, run FormShow; spontaneous
  // ones from the window system, such as restoring from minimised, leave the controls as they are.
  if (!event->spontaneous())
    RunReported([this] { FormShow(); });
}

void TfMain::FormShow() {
  QStringList files;
  // The recording file choices are the mp3 files in the program folder.
  ListFiles(dat.ProgramFolder(), QStringLiteral("*.mp3"), files);
  cbFileName->clear();
  cbFileName->addItems(files);
  // SetVCL writes the settings into the controls before chbKusPolClick reads the check box.
  dat.nast.SetVCL();
  chbKusPolClick();
  // Without the voice table the database has already said why; once is enough.
  if (dat.qVoice.Active())
    actMissingExecute();
}

void TfMain::chbKusPolClick() { eKusPol->setEnabled(chbKusPol->isChecked()); }

void TfMain::actSaveIniExecute() {
  // A click queued before the button went grey: the connection stays as the announcement
  // found it.
  if (dat.Announcing())
    return;
  // The item's value is taken before GetVCL reads the controls back, so the source in use can be
  // compared with the one chosen.
  TNastaveniItem *dataSource = dat.nast.ItemByValueName(QStringLiteral("DataSource"));
  const QString inUse = dataSource->AsString();
  dat.nast.GetVCL();
  const QString chosen = dataSource->AsString();
  // A new data source is taken only once a connection to it has succeeded; otherwise the
  // one in use stays, in the file and in the window too.
  const QString failure =
      chosen == inUse ? QString() : DataSourceFailure(chosen, dat.conn.timeouts());
  if (!failure.isEmpty()) {
    dataSource->setAsString(inUse);
    cbDataSource->setEditText(inUse);
  }
  // The other settings are saved even when the data source has been put back.
  dat.nast.SaveConf();
  dat.nast.LoadConf(); // switches the connection to a changed data source
  // An unchanged source needs neither a message nor a refresh.
  if (chosen == inUse)
    return;
  if (!failure.isEmpty()) {
    ShowMsg(kDataSourceKeptMessage.arg(chosen, inUse, failure), mkError);
    return;
  }
  ShowMsg(kDataSourceSwitchedMessage.arg(chosen), mkInformation);
  // The new database may lack different clips, so the missing list is worked out again.
  if (dat.qVoice.Active())
    actMissingExecute();
}

void TfMain::actTestDisplExecute() {
  const QLocale locale = QLocale::system();
  dat.displ.WriteLine(1, locale.toString(QDate::currentDate(), QLocale::ShortFormat), daLeft, true);
  dat.displ.WriteLine(2, locale.toString(QTime::currentTime(), QLocale::LongFormat), daLeft, true);
}

void TfMain::tcLeftClick() {
  if (isVisible())
    hide();
  else
    show();
}

void TfMain::klavPrecteno(const QString &code) {
  if (dat.Announcing()) {
    dat.Announce(code); // kept until the running announcement has finished
    return;
  }
  // The grid stays disabled for the length of Announce, and the scope guard enables it again even
  // if Announce throws.
  dbgVoice->setEnabled(false);
  auto enable = qScopeGuard([this] { dbgVoice->setEnabled(true); });
  dat.Announce(code);
}

void TfMain::actFilterExecute() {
  // A click queued before the button went grey: the lists would be read between clips.
  if (dat.Announcing())
    return;
  // Only one filter dialog at a time: a second click brings the open one forward.
  if (filterDialog_) {
    filterDialog_->raise();
    filterDialog_->activateWindow();
    return;
  }
  // Held by unique_ptr until it is filled, so a throw from FillLists or SetSelectionString deletes
  // the dialog; after release the parent and the QPointer take over.
  auto dialog = std::make_unique<TfFiltr>(this);
  dialog->Fil->FillLists();
  dialog->Fil->SetSelectionString(dat.nast.ItemByValueName(QStringLiteral("Filt"))->AsString());
  filterDialog_ = dialog.release();
  // However the dialog is closed, its choice applies. The settings file gets it when the
  // operator saves the settings.
  connect(filterDialog_, &QDialog::finished, this, [this, dialog = filterDialog_.data()] {
    dat.nast.ItemByValueName(QStringLiteral("Filt"))
        ->setAsString(dialog->Fil->GetSelectionString());
    // The count query's condition is built from the same selection, so the Filt and SQLF settings
    // stay in agreement.
    dat.nast.ItemByValueName(QStringLiteral("SQLF"))->setAsString(CountsCondition(*dialog->Fil));
    filterDialog_ = nullptr;
    dialog->deleteLater();
  });
  // Returns at once: the window waits for the dialog, the reader and the announcement do not.
  filterDialog_->open();
}

// Plays whichever clip the voice table is positioned on.
void TfMain::dbgVoiceDblClick() { dat.PlayCurrentClip(); }

void TfMain::actPlayExecute() {
  // An empty code would only look up the diners without a chip code.
  if (eKodCipu->text().isEmpty())
    return;
  dat.Announce(eKodCipu->text());
}

void TfMain::actRecExecute() {
  dat.StartRecording(cbFileName->currentText());
  // The meter timer starts only if the recorder is actually running, that is, if StartRecording
  // succeeded.
  if (dat.MP3Out1.Running())
    timLevel->start();
}

void TfMain::actStopExecute() { dat.StopRecording(); }

bool TfMain::MeterUpdating() const { return timLevel->isActive(); }

void TfMain::actSaveExecute() {
  dat.StoreClipFromFile(cbFileName->currentText());
  // A stored clip may fill one of the gaps, so the list is refreshed.
  actMissingExecute();
}

void TfMain::actMissingExecute() {
  // Cleared first so the list holds exactly the current result of MissingClips.
  lbMissing->clear();
  lbMissing->addItems(dat.MissingClips());
}

void TfMain::datAnnouncingChanged(bool announcing) {
  // The announcement moves the voice table from clip to clip: storing, recording or playing
  // from the grid meanwhile would act on whichever clip it played last.
  actRec->setEnabled(!announcing);
  actSave->setEnabled(!announcing);
  // Neither the filter's lists nor a switch of the data source between two clips.
  actFilter->setEnabled(!announcing);
  actSaveIni->setEnabled(!announcing);
  dbgVoice->setEnabled(!announcing);
  if (announcing) {
    // The grid row is remembered at the start so it can be restored when the announcement ends.
    operatorVoiceRow_ = dat.qVoice.RecNo();
    return;
  }
  // Restored only if the row still exists, for example row 5 is skipped once the table holds just
  // 5 records.
  if (dat.qVoice.Active() && operatorVoiceRow_ >= 0 && operatorVoiceRow_ < dat.qVoice.RecordCount())
    dat.qVoice.SetRecNo(operatorVoiceRow_);
  // After the announcement has unwound: the list may have grown with today's orders.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Active is checked again because the table may have closed before the queued call runs.
        if (dat.qVoice.Active())
          RunReported([this] { actMissingExecute(); });
      },
      Qt::QueuedConnection);
}

void TfMain::ShowInputLevel() {
  const TGainProcessor &stage = dat.GainProcessor1;
  // Once recording has ended, the meter drops to its floor, the label clears and the timer stops
  // itself, so it only ticks from actRecExecute until the first tick after the recording has
  // finished.
  if (!dat.MP3Out1.Running()) {
    mLevel->SetLevels(TLevelMeter::FloorDb, TLevelMeter::FloorDb);
    lSkipping->clear();
    timLevel->stop(); // the recording has ended
    return;
  }
  // Peak and RMS are both in dB, as the recording stage last measured them.
  mLevel->SetLevels(stage.PeakDb(), stage.RmsDb());
  lSkipping->setText(stage.Skipping() ? SkippingText : QString());
}
