#pragma once

#include "app/announcement.h"
#include "app/application_events.h"
#include "app/canteen_ports.h"
#include "app/clip_loudness.h"
#include "app/spoken_words.h"
#include "data/strings_cont.h"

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

// The program folder, ending in "/"; set when the data module is created.
extern QString AppDir;

// The data module: every non-visual part of the program (connection and queries, the named
// SQL texts, audio, settings, the customer display, the idle event and the counts timer) and
// the operations the main window calls: the announcement and the voice library actions.
class Tdat : public QObject {
  Q_OBJECT
public:
  // Creates the components with their stored values, then runs DataModuleCreate.
  explicit Tdat(QObject *parent = nullptr);
  ~Tdat() override;

  TADOConnectionX conn;
  TADOQueryObedo qVoice{QStringLiteral("qVoice")};
  TADOQueryObedo qWorkx{QStringLiteral("qWorkx")};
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

  uint32_t LastCountsTick = 0;
  bool IdleCountsDue = false;
  bool TimerCountsOn = false;

  void DataModuleCreate();
  void nastNasAfterLoadConf();
  void aeIdle();
  void timTimer();
  // Queries and shows the counts of the terminal Termid (nothing with Termid 0). False when
  // the counts query failed (the display is then left cleared) or a refresh was running.
  bool ShowCounts();

  // Announces and marks everything the code is owed today. A code that arrives while an
  // announcement runs (it lets queued events through before each clip) is kept and announced
  // when the running one has finished.
  void Announce(const QString &code) { announcement_.Announce(code); }
  bool Announcing() const { return announcement_.Busy(); }
  const Announcement &announcement() const { return announcement_; }

  // Plays the clip of the voice table's current row (the grid's selection).
  void PlayCurrentClip();
  // Records from the capture device into the MP3 file, in the writer's thread; returns at
  // once. While a recording runs, a second start throws (the running one goes on).
  void StartRecording(const QString &name);
  // Ends the recording; returns when the file is complete and closed.
  void StopRecording();
  // Stores the file's bytes as the clip of the voice table's current row.
  void StoreClipFromFile(const QString &name);

  // Plays one clip of the query: the first row whose Ident equals ident (any letter case),
  // or the current row when ident is empty. True when a clip was found and played.
  bool PlayClip(TADOQueryX &query, const QString &blobField, const QString &ident);

signals:
  void announcingChanged(bool announcing);

private:
  void CreateComponents();
  AnnouncementSettings ReadAnnouncementSettings();
  void AnnouncingChanged(bool announcing);
  // The gain that brings the clip of the query's current row to the target loudness (0 dB
  // unless "VyrovnatHlasitost" is on); a clip never measured is measured now and its
  // loudness stored.
  double ClipGainDb(TADOQueryX &query, QIODevice &clip);
  // The gain that brings sound of `lufs` to the target loudness; 0 dB when not evening out.
  double GainTowardsTarget(double lufs);
  // Speaks a word that has no clip with the synthesiser, when "SyntezaSlov" is on; false
  // when it is off or the synthesis failed (logged), and the word stays silent.
  bool SpeakMissingWord(const QString &word);
  // Plays what LoudnessGain1 delivers, with the gain and the joining of the settings.
  void RunPlayback(double gainDb);

  ClipLoudnessColumn loudness_{conn};
  SpokenWords spokenWords_;
  bool countsRunning_ = false;
  bool countsFailing_ = false;

  // The announcement and its ports over the components above.
  CanteenItems items_{qWorkx, sc};
  VoiceTableClips clips_{
      [this](const QString &ident) { return PlayClip(qVoice, QStringLiteral("snd"), ident); },
      [this](const QString &word) { return SpeakMissingWord(word); }};
  DisplayPokRows displayRows_{displ};
  EventLoopPacer pacer_;
  Announcement announcement_;
};
