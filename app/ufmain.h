#pragma once

#include <QAction>
#include <QPointer>
#include <QWidget>

#include "controls/check_box_x.h"
#include "controls/combo_box_x.h"
#include "controls/db_grid_x.h"
#include "controls/edit_x.h"
#include "controls/level_meter.h"
#include "controls/spin_edit_x.h"
#include "display/com_combo_box.h"
#include "reader/chip_reader.h"
#include "tray/tray_comp.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QFrame;
class QToolButton;
class QTimer;
class DataSetModel;
class Tdat;
class TfFiltr;

// The main window: the voice library on the left, the settings, the display and the
// recording on the right; the chip reader and the tray icon. It wires the controls to the
// data module, which does the work.
class TfMain : public QWidget {
  Q_OBJECT
public:
  explicit TfMain(Tdat &dat, QWidget *parent = nullptr);
  ~TfMain() override;

  DataSetModel *dsVoice;
  DataSetModel *dsWorkx;
  QGroupBox *gbVoice;
  TDBGridX *dbgVoice;
  QLabel *lMissing;
  QToolButton *bMissing;
  QListWidget *lbMissing; // the clips that today's items need and the voice table lacks
  TDBGridX *dbgObj;
  QFrame *epRight;
  QGroupBox *gbSetup;
  TEditX *eFormat;
  TCheckBoxX *chbKusPol;
  TEditX *eKusPol;
  TEditX *eVydFormat;
  TComboBoxX *cbDataSource;
  QToolButton *bPlay;
  TEditX *eKodCipu;
  QLabel *lRead;
  TCheckGroupBoxX *cgbDisplay;
  QLabel *lccp;
  TComComboBox *ccb;
  QToolButton *bTestDispl;
  QToolButton *sbFilter;
  TSpinEditX *seIdTerm;
  QToolButton *bSaveIni;
  QGroupBox *gbZaznam;
  TComboBoxX *cbFileName;
  QToolButton *bRec;
  QToolButton *bStop;
  QToolButton *bSave;
  TLevelMeter *mLevel; // the input level while recording
  QLabel *lSkipping;   // says when the silence is being skipped
  QGroupBox *gbZvuk;
  TCheckBoxX *chbVyrovnat;
  TSpinEditX *seCilova;
  TCheckBoxX *chbPlynule;
  TCheckBoxX *chbSynteza;
  QGroupBox *gbCtecka;
  TComboBoxX *cbReaderDevice;

  QAction *actPlay, *actRec, *actStop, *actSave, *actSaveIni, *actTestDispl, *actFilter,
      *actMissing;
  ChipReader klav{this};
  TTrayComp tc{this};

  void FormCreate();
  void FormShow();
  void chbKusPolClick();
  void actSaveIniExecute();
  void actTestDisplExecute();
  void tcLeftClick();
  // A code to announce from the chip reader.
  void klavPrecteno(const QString &code);
  void actFilterExecute();
  void dbgVoiceDblClick();
  void actPlayExecute();
  void actRecExecute();
  void actStopExecute();
  void actSaveExecute();
  void actMissingExecute();
  void datAnnouncingChanged(bool announcing);

  // Shows the recording stage's input level and whether it skips silence; idle when nothing
  // records.
  void ShowInputLevel();

  // What the recording half says while the silence is being skipped.
  static inline const QString SkippingText = QStringLiteral("ticho – přeskakuji");

  // The level meter is being updated (only while recording).
  bool MeterUpdating() const;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void CreateControls();
  void CreateActions();
  void BindSettings();
  QToolButton *ActionButton(QWidget *parent, QAction *action, int x, int y);

  Tdat &dat;
  int operatorVoiceRow_ = -1;      // the voice grid's row when the running announcement began
  QPointer<TfFiltr> filterDialog_; // while the filter dialog is open
  QTimer *timLevel;
};
