#include "app/udata.h"

#include "app/glyphs.h"
#include "app/top_level.h"
#include "data/clock.h"
#include "data/counts_query.h"
#include "data/format.h"
#include "data/text_utils.h"

#include <QFileInfo>

QString AppDir;
QString PrevItemLine;

Tdat::Tdat(QObject *parent) : QObject(parent) {
  CreateComponents();
  DataModuleCreate();
}

Tdat::~Tdat() {
  tim.stop();
  ae.OnIdle = nullptr;
}

// The components' stored values.
void Tdat::CreateComponents() {
  qVoice.SetSQL(
      {QStringLiteral("select *"), QStringLiteral("from tsnd"), QStringLiteral("order by ident")});
  qWorkx.SetStringsContysh(&sc);

  MP3In.SetFileName(QStringLiteral(" "));
  MP3In.SetLoop(false);
  MP3In.SetEndSample(-1);
  MP3In.SetHighPrecision(false);
  MP3In.SetOutputChannels(cnMonoOrStereo);

  ao.SetInput(&MP3In);
  ao.SetDeviceNumber(0);
  ao.SetLatency(100);
  ao.SetPrefetchData(false);
  ao.SetPollingInterval(80);
  ao.SetFramesInBuffer(24576);
  ao.SetSpeedFactor(1.0f);

  sc.SetStrings(CanteenCommandTexts());
  il = ActionGlyphs();

  nast.Ini.IniFile = QStringLiteral("Hlasatel.ini");
  const struct {
    const char *name;
    TVCLType type;
  } items[] = {{"KusPol", tv_Checked},  {"KusPolF", tv_Text},    {"Format", tv_Text},
               {"DataSource", tv_Text}, {"VydFormat", tv_Text},  {"CipKod", tv_Text},
               {"DispCom", tv_Text},    {"UseDisp", tv_Checked}, {"Termid", tv_Value},
               {"Filt", tv_Text},       {"SQLF", tv_Text}};
  for (const auto &entry : items) {
    TNastaveniItem *item = nast.Nastaveni().Add();
    item->setValueName(QString::fromLatin1(entry.name));
    item->setStoreType(stINI);
    item->setSection(QStringLiteral("Setup"));
    item->setVCLType(entry.type);
    // The defaults that loading keeps when the file lacks the key.
    if (entry.type == tv_Checked)
      item->setValue(false);
    else if (entry.type == tv_Value)
      item->setValue(0);
    else
      item->setValue(QString());
  }
  nast.OnNasAfterLoadConf = [this](QObject *) { nastNasAfterLoadConf(); };

  displ.SetPort(QStringLiteral("COM1"));
  displ.SetTTypDisplay(tdVirtuos);

  ae.OnIdle = [this] { RunReported([this] { aeIdle(); }); };
  qPocty.SetSQLFormat(CountsQueryFormat());

  tim.setInterval(10000);
  connect(&tim, &QTimer::timeout, this, [this] { RunReported([this] { timTimer(); }); });
}

void Tdat::DataModuleCreate() {
  AppDir = AppPath();
  LogDir = AppDir + QStringLiteral("LOGS/");
  nast.setProgramFolder(AppDir);
  nast.LoadConf();
  conn.SetConnectionString(
      Format(QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=%0:s"),
             {nast.ItemByValueName(QStringLiteral("DataSource"))->AsString()}));
  DefaultConnection = &conn;
  qVoice.OpenLogged();
  LastCountsTick = GetTickCount();
  IdleCountsDue = true;
  TimerCountsOn = true;
  displ.WriteLine(1, QStringLiteral("VOXTEC"), daCenter, true);
  displ.WriteLine(2, QStringLiteral("Hlasatel"), daCenter, true);
  tim.start();
}

void Tdat::nastNasAfterLoadConf() {
  displ.SetPort(nast.ItemByValueName(QStringLiteral("DispCom"))->AsString());
}

void Tdat::aeIdle() {
  if (!IdleCountsDue)
    return;
  if (uint32_t(GetTickCount() - LastCountsTick) <= 5500)
    return;
  displ.ClearDisplay();
  LastCountsTick = GetTickCount();
  ShowCounts();
  IdleCountsDue = false;
}

void Tdat::timTimer() {
  if (TimerCountsOn)
    ShowCounts();
}

void Tdat::ShowCounts() {}

void Tdat::PlayCurrentClip() {
  // The announcement moves the voice table from clip to clip; a double-click in the middle
  // of it would play whatever row it stands on.
  if (announcing_)
    return;
  PlayClip(qVoice, QStringLiteral("snd"), QString());
}

void Tdat::StoreClipFromFile(const QString &name) {
  // A missing file has been reported ("Soubor ... nenalezen.") and changed nothing; posting
  // then would only add a second, confusing error.
  if (!QFileInfo::exists(name)) {
    qVoice.LoadBlobFromFile(name, QStringLiteral("snd"));
    return;
  }
  qVoice.LoadBlobFromFile(name, QStringLiteral("snd"));
  qVoice.Post();
}
