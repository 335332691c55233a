#pragma once

// The application on Linux, by the names the program uses:
//   Tdat               the data module: owns every non-visual part and hands them to the
//                      counter's rules (counter/announcement.h)
//   TfMain             the main window, Qt Widgets (app/ufmain.h)
//   HeadlessCounter    the counter without windows, --headless (app/headless.h)
//   ApplicationEvents  the idle event: the Qt event dispatcher about to wait for events
//   RunReported        the top-level handler: an escaping error becomes a "CHYBA" box
//   QtMessageBoxes     the window's boxes; headless runs write them to LOGS/hlasatel.log

#include "app/application_events.h"
#include "app/clip_loudness.h"
#include "app/clip_pronunciation.h"
#include "app/device_ports.h"
#include "app/query_counts.h"
#include "app/reported_items.h"
#include "app/sound_system_messages.h"
#include "app/spoken_words.h"
#include "app/status_service.h"
#include "counter/announce_rules.h"
#include "counter/announcement.h"
#include "counter/canteen_items.h"
#include "counter/counts_refresher.h"
#include "counter/failure_run.h"
#include "counter/missing_clip_log.h"
#include "data/clock.h"
#include "data/query_sql_session.h"
#include "data/strings_cont.h"
#include "data/text_utils.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/dx_audio_in.h"
#include "audio/dx_audio_out.h"
#include "audio/gain_processor.h"
#include "audio/loudness_gain.h"
#include "audio/mp3_in.h"
#include "audio/mp3_out.h"
#include "audio/pcm_in.h"
#include "data/ado_query_x.h"
#include "display/display_pok.h"
#include "settings/nastaveni_x.h"

// Shown at start-up when the setting DataSource is empty: nothing is served until one is
// chosen and saved.
inline const QString kNoDataSourceMessage = QStringLiteral(
    "Není nastaven zdroj dat ODBC. Vyberte jej v poli \"ODBC:\" a uložte nastavení.");

// Shown at start-up when the settings file exists but holds no key of section [Setup]
// (damaged, or written by something else); %1 is the file name.
inline const QString kNoSetupMessage = QStringLiteral(
    "Soubor nastavení %1 nemá sekci [Setup]; platí výchozí hodnoty okna. Zkontrolujte "
    "nastavení a uložte je.");

// Shown and logged when a recording stops after its capture lost sound; %1 is the file, %2 how
// many times sound was lost.
inline const QString kSoundLostMessage =
    QStringLiteral("Při nahrávání do souboru %1 se %2× ztratil zvuk (počítač nestačil "
                   "zaznamenávat). Nahrávku poslechněte, případně ji pořiďte znovu.");

// The data module: every non-visual part of the program (connection and queries, the named
// SQL texts, audio, settings, the customer display, the idle event and the counts timer) and
// the operations the main window calls: the announcement and the voice library actions.
class Tdat : public QObject {
  Q_OBJECT
public:
  // Creates the components with their stored values, then runs DataModuleCreate. The
  // program folder ends in "/": it holds the settings file, the logs and the recordings.
  explicit Tdat(const QString &programFolder = AppPath(), QObject *parent = nullptr);
  ~Tdat() override;

private:
  // First, so that ALSA's own lines (from listing the devices on) join the sound failures'
  // reports instead of standard error.
  SoundSystemMessages soundSystemMessages_;

public:
  TADOConnectionX conn;
  TADOQueryObedo qVoice{QStringLiteral("qVoice")};
  QuerySqlSession work{conn, QStringLiteral("qWorkx")}; // today's items and their marks
  TMP3In MP3In;
  TPcmIn SpeechIn;             // a missing word's synthesised speech, played instead of MP3In
  TLoudnessGain LoudnessGain1; // between MP3In and ao: evens the clips' loudness out
  TDXAudioOut ao;
  TStringsCont sc;
  std::vector<QImage> il; // the main window's action images, 32 x 32
  TNastaveniX nast;
  TDisplayPok displ;
  // Recording, in this order so that the writer stops before its stages go.
  TDXAudioIn ai;
  TGainProcessor GainProcessor1;
  TMP3Out MP3Out1;
  ApplicationEvents ae;
  TADOQueryObedo qPocty{QStringLiteral("qPocty")};
  QTimer tim;
  StatusService status{displ}; // what /status serves when StatusPort is set

  void DataModuleCreate();
  const QString &ProgramFolder() const { return programFolder_; }
  void nastNasAfterLoadConf();
  // The counts on the display between diners (see CountsRefresher).
  CountsRefresher &counts() { return counts_; }
  // True when the setting DataSource names a data source to connect to.
  bool HasDataSource() const;

  // Announces and marks everything the code is owed today. A code that arrives while an
  // announcement runs (it lets queued events through before each clip) is kept and announced
  // when the running one has finished. A code longer than any chip's is only logged.
  void Announce(const QString &code) {
    status.ChipRead();
    if (AcceptCodeLength(code))
      announcement_.Announce(code);
  }
  bool Announcing() const { return announcement_.Busy(); }
  const Announcement &announcement() const { return announcement_; }
  // The speech of words without a clip (its synthesiser may be watched by tests).
  SpokenWords &spokenWords() { return spokenWords_; }

  // The voice library actions do nothing while an announcement runs: it moves the voice
  // table from clip to clip, so they would act on whichever clip it played last. A file
  // name without a folder names a file of the program folder.

  // Plays the clip of the voice table's current row (the grid's selection).
  void PlayCurrentClip();
  // Records from the capture device into the MP3 file, in the writer's thread; returns at
  // once. While a recording runs, a second start throws (the running one goes on).
  void StartRecording(const QString &name);
  // Ends the recording; returns when the file is complete and closed. A recording that
  // failed says so in a box.
  void StopRecording();
  // Stores the file's bytes as the clip of the voice table's current row. A missing or empty
  // file, or one that is not MP3, is refused with a box and changes nothing.
  void StoreClipFromFile(const QString &name);

  // The identifiers that today's items and the current templates need and the voice table
  // lacks (see MissingClipsReport); empty when the database did not answer (the query has
  // shown and logged why).
  QStringList MissingClips();

  // Plays one clip of the query: the first row whose Ident equals ident (any letter case),
  // or the current row when ident is empty. True when a clip was found and played.
  bool PlayClip(TADOQueryX &query, const QString &blobField, const QString &ident);
  // PlayClip of the voice table for the announcement: a sound device that fails is reported
  // once per run of failures and the announcement goes on (the next clip tries the device
  // again). True when the clip was found.
  bool PlayAnnouncedClip(const QString &ident);

signals:
  void announcingChanged(bool announcing);

private:
  void CreateComponents();
  // Builds the connection string from DataSource; true when it changed.
  bool ApplyDataSource();
  // True when the settings file exists and none of the items has a key in its [Setup].
  bool SettingsFileLacksSetup();
  // The items take the values that the window's controls hold at design.
  void UseWindowDefaults();
  AnnouncementSettings ReadAnnouncementSettings();
  CountsSettings ReadCountsSettings();
  void AnnouncingChanged(bool announcing);
  // Opens the voice table when it is closed (the server was away); failures are reported
  // once per run of failures.
  void OpenVoiceTable();
  void ClipMissing(const QString &ident, const QString &item, const QString &code);

  const QString programFolder_;
  int repeatWindowS_ = 0;         // read with the settings, within its bounds
  bool recordingStarted_ = false; // since the last StopRecording

  // The gain that brings the clip of the query's current row to the target loudness (0 dB
  // unless "VyrovnatHlasitost" is on); a clip never measured is measured now and its
  // loudness stored.
  double ClipGainDb(TADOQueryX &query, QIODevice &clip);
  // The gain that brings sound of `lufs` to the target loudness; 0 dB when not evening out.
  double GainTowardsTarget(double lufs);
  // Speaks a word that has no clip with the synthesiser, when "SyntezaSlov" is on: the item's
  // name when the word is the item's identifier, else the word's spoken text from the voice
  // table, else the word itself. False when it is off or the synthesis failed (logged), and
  // the word stays silent.
  bool SpeakMissingWord(const QString &word, const QString &itemName);
  // What the synthesiser says for a word of the templates (see ClipPronunciationColumn).
  QString SpokenTextOf(const QString &word);
  // Plays what LoudnessGain1 delivers, with the gain and the joining of the settings.
  void RunPlayback(double gainDb);

  ClipLoudnessColumn loudness_{conn};
  ClipPronunciationColumn pronunciation_{conn};
  SpokenWords spokenWords_;
  bool created_ = false; // DataModuleCreate has run
  FailureRun voiceTableFailures_;
  bool voiceTableTried_ = false; // by the running announcement, when it was closed
  FailureRun soundFailures_;
  // Why the clips tried last could not be played, by lower-case identifier, until the word
  // is reported missing.
  QHash<QString, QString> unplayableClips_;

  // The announcement and its ports over the components above.
  CanteenItems items_{work, sc};
  ReportedItems reportedItems_{items_, [this] { status.Announced(); },
                               [this] { status.MarkFailed(); }};
  VoiceTableClips clips_{[this](const QString &ident) { return PlayAnnouncedClip(ident); },
                         [this](const QString &word, const QString &itemName) {
                           return SpeakMissingWord(word, itemName);
                         }};
  DisplayPokRows displayRows_{displ};
  QueryCounts countsSource_{conn, qPocty};
  CountsRefresher counts_{countsSource_, displayRows_, [] { return GetTickCount(); },
                          [this] { return ReadCountsSettings(); }};
  EventLoopPacer pacer_;
  Announcement announcement_;
  MissingClipLog missingClipLog_{AppendMissingClipLine};
};
