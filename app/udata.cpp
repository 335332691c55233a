#include "app/udata.h"

#include "app/clip_decode_check.h"
#include "app/clip_file_check.h"
#include "app/data_source_check.h"
#include "app/glyphs.h"
#include "app/top_level.h"
#include "counter/canteen_sql.h"
#include "counter/missing_clips.h"
#include "counter/setting_bounds.h"
#include "data/clock.h"
#include "data/counts_query.h"
#include "data/error.h"
#include "data/format.h"
#include "data/log_file.h"
#include "data/message_box.h"
#include "data/odbc_connection.h"
#include "data/text_utils.h"

#include "settings/ini_file.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

// Seconds the database may take to connect and for each read or write; a slow link may need
// more.
constexpr BoundedSetting kDbTimeoutSetting{"DbTimeout", ConnectionTimeouts{}.readSeconds, 1,
                                           24 * 3600};

void WarnOfSetting(const QString &warning) { qWarning("%s", qPrintable(warning)); }

static_assert(kMaxClipBytes == TMP3In::MaxSourceBytes, "the clips listed are those played");

// A numeric setting out of its bounds takes its default in the item itself, so that every
// reader and the window's field see the value in use. The file's own text is judged: reading
// it as a number has quietly put the default in place of a text that is none.
int BoundItem(TNastaveniX &nast, const IniFile &ini, const BoundedSetting &setting) {
  TNastaveniItem *item = nast.ItemByValueName(QString::fromLatin1(setting.key));
  const QString stored = ini.value(item->Section(), item->StoreName()).value_or(item->AsString());
  const int value = BoundedValue(setting, stored, WarnOfSetting);
  item->setValue(value);
  return value;
}

} // namespace

Tdat::Tdat(const QString &programFolder, QObject *parent)
    : QObject(parent), programFolder_(programFolder),
      announcement_(
          {reportedItems_, clips_, displayRows_, pacer_},
          [this] { return ReadAnnouncementSettings(); },
          [](const std::function<void()> &run) { RunReported(run); }) {
  announcement_.onBusyChanged = [this](bool announcing) { AnnouncingChanged(announcing); };
  conn.setOutcomeObserver(
      [this](const QString &failure) { status.DatabaseOutcome(failure, conn.DataSourceInUse()); });
  announcement_.onLog = LogProgramLine;
  announcement_.onMissingClip = [this](const QString &ident, const QString &item,
                                       const QString &code) { ClipMissing(ident, item, code); };
  CreateComponents();
  DataModuleCreate();
}

Tdat::~Tdat() {
  MP3Out1.Stop(false); // a recording still running finishes its file
  tim.stop();
  ae.OnIdle = nullptr;
  conn.setOutcomeObserver({}); // the status goes before the connection
  EndAllFailureRuns();
}

// The components' stored values.
void Tdat::CreateComponents() {
  qVoice.SetConnection(&conn);
  qPocty.SetConnection(&conn);
  qVoice.SetSQL(
      {QStringLiteral("select *"), QStringLiteral("from tsnd"), QStringLiteral("order by ident")});

  MP3In.SetFileName(QStringLiteral(" "));
  MP3In.SetLoop(false);
  MP3In.SetEndSample(-1);
  MP3In.SetHighPrecision(false);
  MP3In.SetOutputChannels(cnMonoOrStereo);

  LoudnessGain1.SetInput(&MP3In);
  ao.SetInput(&LoudnessGain1);
  ao.SetDeviceNumber(0);
  ao.SetLatency(100);
  ao.SetPrefetchData(false);
  ao.SetPollingInterval(80);
  ao.SetFramesInBuffer(24576);
  ao.SetSpeedFactor(1.0f);

  // The system's default capture device is the first of the list; the entries after it are
  // ALSA's plugins.
  ai.SetLatency(500); // a capture buffer of half a second rides out a busy machine
  ai.SetSamplesToRead(-1);
  ai.SetDeviceNumber(0);
  ai.SetInBitsPerSample(16);
  ai.SetInChannels(2);
  ai.SetInSampleRate(44100);
  ai.SetRecTime(-1);
  ai.SetEchoRecording(false);
  ai.SetFramesInBuffer(12000);
  ai.SetPollingInterval(20);
  GainProcessor1.SetInput(&ai);
  GainProcessor1.SetSkipSilenceEnabled(true);
  GainProcessor1.SetMinSilenceInterval(1);
  GainProcessor1.SetSilenceThreshold(5);
  MP3Out1.SetInput(&GainProcessor1);
  MP3Out1.SetShareMode(0);
  MP3Out1.SetBitRate(mbr320);
  MP3Out1.SetEnableBitReservoir(false);
  MP3Out1.SetStrictISO(false);
  MP3Out1.SetVBRQuality(mp3ql0);
  MP3Out1.SetEnableVBR(false);
  MP3Out1.SetAverageBitrate(mbrAuto);
  MP3Out1.SetMaximumBitrate(mbrAuto);

  sc.SetStrings(CanteenCommandTexts());
  il = ActionGlyphs();

  nast.Ini.IniFile = QStringLiteral("Hlasatel.ini");
  // The defaults are what loading keeps when the file lacks the key.
  const struct {
    const char *name;
    TVCLType type;
    SettingValue byDefault;
  } items[] = {{"KusPol", tv_Checked, false},
               {"KusPolF", tv_Text, QString()},
               {"Format", tv_Text, QString()},
               {"DataSource", tv_Text, QString()},
               {"VydFormat", tv_Text, QString()},
               {"CipKod", tv_Text, QString()},
               {"DispCom", tv_Text, QString()},
               {"UseDisp", tv_Checked, false},
               {"Termid", tv_Value, kTermidSetting.byDefault},
               {"Filt", tv_Text, QString()},
               {"SQLF", tv_Text, QString()},
               {"ReaderDevice", tv_Text, QString()},
               // Seconds the database may take to connect and for each read or write; a slow
               // link may need more.
               {"DbTimeout", tv_Value, kDbTimeoutSetting.byDefault},
               // Seconds in which a chip read again at this terminal is not announced again.
               {"RepeatWindow", tv_Value, kRepeatWindowSetting.byDefault},
               // Playback: clips evened out to a target loudness (LUFS), joined without gaps,
               // missing words spoken by the synthesiser.
               {"VyrovnatHlasitost", tv_Checked, false},
               {"CilovaHlasitost", tv_Value, kTargetLoudnessSetting.byDefault},
               {"PlynuleSpojovani", tv_Checked, false},
               {"SyntezaSlov", tv_Checked, false},
               // The counter's own status over HTTP: empty for none, a port on the loopback
               // address, or ADDR:PORT.
               {"StatusPort", tv_Text, QString()}};
  for (const auto &entry : items) {
    TNastaveniItem *item = nast.Nastaveni().Add();
    item->setValueName(QString::fromLatin1(entry.name));
    item->setStoreType(stINI);
    item->setSection(QStringLiteral("Setup"));
    item->setVCLType(entry.type);
    item->setValue(entry.byDefault);
  }
  nast.OnNasAfterLoadConf = [this](QObject *) { nastNasAfterLoadConf(); };

  displ.SetPort(QStringLiteral("COM1"));
  displ.SetTTypDisplay(tdVirtuos);

  ae.OnIdle = [this] { RunReported([this] { counts_.Idle(); }); };
  qPocty.SetSQLFormat(CountsQueryFormat());

  tim.setInterval(CountsRefresher::kTimerMs);
  connect(&tim, &QTimer::timeout, this, [this] { RunReported([this] { counts_.Tick(); }); });
}

void Tdat::DataModuleCreate() {
  SetLogFolder(programFolder_ + QStringLiteral("LOGS/"));
  nast.setProgramFolder(programFolder_);
  nast.LoadConf(); // its after-load handler builds the connection string
  if (SettingsFileLacksSetup()) {
    // A damaged file must not leave the counter silent (empty templates) without a word.
    UseWindowDefaults();
    nastNasAfterLoadConf();
    ShowWarning(kNoSetupMessage.arg(nast.Ini.IniFile));
  }
  DefaultConnection = &conn; // the filter dialog's lists take it
  const QString dataSource = nast.ItemByValueName(QStringLiteral("DataSource"))->AsString();
  if (HasDataSource())
    OpenVoiceTable();
  else if (const QString refusal = TADOConnectionX::DataSourceRefusal(dataSource);
           !refusal.isEmpty())
    ShowWarning(refusal); // set, but not a name to connect to: say why, not that it is missing
  else
    ShowWarning(kNoDataSourceMessage);
  counts_.Start();
  displ.WriteLine(1, QStringLiteral("VOXTEC"), daCenter, true);
  displ.WriteLine(2, QStringLiteral("Hlasatel"), daCenter, true);
  tim.start();
  created_ = true;
}

void Tdat::nastNasAfterLoadConf() {
  const IniFile ini(programFolder_ + nast.Ini.IniFile);
  repeatWindowS_ = BoundItem(nast, ini, kRepeatWindowSetting);
  status.SetTermid(BoundItem(nast, ini, kTermidSetting));
  BoundItem(nast, ini, kTargetLoudnessSetting);
  const int dbTimeoutS = BoundItem(nast, ini, kDbTimeoutSetting);
  conn.setTimeouts({dbTimeoutS, dbTimeoutS, dbTimeoutS});
  displ.SetPort(nast.ItemByValueName(QStringLiteral("DispCom"))->AsString());
  // A data source chosen and saved in the window (the save action has connected to it) is
  // used at once: the voice table is read again from it, the counts' next refresh too.
  const bool changed = ApplyDataSource();
  if (changed && created_ && HasDataSource() && !Announcing()) {
    qVoice.Close();
    qVoice.OpenLogged();
  }
}

bool Tdat::ApplyDataSource() {
  const QString before = conn.ConnectionString();
  conn.SetConnectionString(
      ProgramConnectionString(nast.ItemByValueName(QStringLiteral("DataSource"))->AsString()));
  return conn.ConnectionString() != before;
}

bool Tdat::SettingsFileLacksSetup() {
  const QString path = programFolder_ + nast.Ini.IniFile;
  if (!QFileInfo::exists(path))
    return false; // a first start: the items' own defaults, as always
  const IniFile ini(path);
  for (int i = 0; i < nast.Count(); ++i)
    if (ini.value(QStringLiteral("Setup"), nast.Items(i)->ValueName()))
      return false;
  return true;
}

void Tdat::UseWindowDefaults() {
  // What the window's controls hold before any settings reach them.
  const struct {
    const char *name;
    QVariant value;
  } defaults[] = {{"KusPolF", QStringLiteral("#ident#")},
                  {"Format", QStringLiteral("#ident# - - #pocet# $ks")},
                  {"VydFormat", QStringLiteral("jizvydano - #ident#")},
                  {"DispCom", QStringLiteral("COM1")},
                  {"UseDisp", true}};
  for (const auto &entry : defaults) {
    TNastaveniItem *item = nast.ItemByValueName(QString::fromLatin1(entry.name));
    if (entry.value.typeId() == QMetaType::Bool)
      item->setValue(entry.value.toBool());
    else
      item->setAsString(entry.value.toString());
  }
}

bool Tdat::HasDataSource() const { return NamesDataSource(conn.odbcConnectionString()); }

CountsSettings Tdat::ReadCountsSettings() {
  return {nast.ItemByValueName(QStringLiteral("Termid"))->AsInteger(),
          nast.ItemByValueName(QStringLiteral("SQLF"))->AsString()};
}

void Tdat::PlayCurrentClip() {
  if (Announcing())
    return;
  PlayClip(qVoice, QStringLiteral("snd"), QString());
}

void Tdat::StartRecording(const QString &name) {
  if (Announcing())
    return;
  // The name of a running recording stays as it is: only the start is refused.
  if (MP3Out1.Running())
    throw EAuException(QStringLiteral("Component is Busy"));
  MP3Out1.SetFileName(InProgramFolder(name));
  MP3Out1.Start();
  recordingStarted_ = true;
}

void Tdat::StopRecording() {
  MP3Out1.Stop(false);
  if (!recordingStarted_)
    return;
  recordingStarted_ = false;
  // The writer's thread keeps its failure; the operator would otherwise store a file that
  // is missing or cut short.
  const QString failure = MP3Out1.ErrorText();
  if (!failure.isEmpty()) {
    ShowErrorFmt(QStringLiteral("Nahrávání do souboru %0:s se nezdařilo: %1:s"),
                 {MP3Out1.FileName(), failure});
    return;
  }
  // Sound lost on a busy machine leaves gaps the operator may not hear at once.
  if (const uint32_t overruns = ai.Overruns(); overruns > 0) {
    const QString lost = kSoundLostMessage.arg(MP3Out1.FileName()).arg(overruns);
    LogProgramLine(lost);
    ShowWarning(lost);
  }
}

void Tdat::StoreClipFromFile(const QString &name) {
  if (Announcing())
    return;
  const QString path = InProgramFolder(name);
  // A missing file has been reported ("Soubor ... nenalezen.") and changed nothing; posting
  // then would only add a second, confusing error.
  if (!QFileInfo::exists(path)) {
    qVoice.LoadBlobFromFile(path, QStringLiteral("snd"));
    return;
  }
  if (!CheckClipFile(path))
    return;
  qVoice.LoadBlobFromFile(path, QStringLiteral("snd"));
  qVoice.Post();
  // The clip is stored; its loudness only spares measuring it at its first play.
  QFile clip(path);
  try {
    if (clip.open(QIODevice::ReadOnly))
      loudness_.Write(qVoice.FieldAsInteger(QStringLiteral("snd_id")), MeasureClipLoudness(clip));
  } catch (const Error &e) {
    qWarning("Loudness of the stored clip not kept: %s", qPrintable(e.message()));
  }
}

QStringList Tdat::MissingClips() {
  TADOQueryX clips(QStringLiteral("qMissingClips"));
  clips.SetConnection(&conn);
  clips.OpenSQL(RecordedClipsSql());
  if (!clips.Active())
    return {};
  QStringList recorded, unplayable;
  const int clipRows = clips.RecordCount();
  clips.First();
  for (int i = 0; i < clipRows; ++i, clips.Next()) {
    const QString ident = clips.FieldAsString(QStringLiteral("Ident"));
    const bool playable = clips.FieldAsInteger(QStringLiteral("Delka")) <= kMaxClipBytes &&
                          ClipDecodeError(*clips.BlobReadStream(QStringLiteral("snd"))).isEmpty();
    (playable ? recorded : unplayable) << ident;
  }
  TADOQueryX items(QStringLiteral("qMissingClips"));
  items.SetConnection(&conn);
  items.OpenSQL(TodayItemsSql());
  if (!items.Active())
    return {};
  MissingClipsReport report(ReadAnnouncementSettings().templates, recorded, unplayable);
  const int rows = items.RecordCount();
  items.First();
  for (int i = 0; i < rows; ++i) {
    report.AddItem(items);
    items.Next();
  }
  return report.Missing();
}
