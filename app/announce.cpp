// The data module's side of the announcement: its settings, the counts around it and the
// clip player over the voice table.
#include "app/udata.h"

#include "app/clip_decode_check.h"
#include "audio/loudness.h"
#include "counter/missing_clips.h"
#include "data/error.h"
#include "data/log_file.h"

#include <QDateTime>
#include <QScopeGuard>

AnnouncementSettings Tdat::ReadAnnouncementSettings() {
  const auto item = [this](const char *name) { return nast.ItemByValueName(QLatin1String(name)); };
  AnnouncementSettings settings;
  settings.templates.kusPol = item("KusPol")->AsBoolean();
  settings.templates.kusPolF = item("KusPolF")->AsString();
  settings.templates.format = item("Format")->AsString();
  settings.templates.vydFormat = item("VydFormat")->AsString();
  settings.useDisp = item("UseDisp")->AsBoolean();
  settings.repeatWindowMs = repeatWindowS_ * 1000;
  return settings;
}

void Tdat::ClipMissing(const QString &ident, const QString &item, const QString &code) {
  // Without the voice table every word is silent; that is no missing clip.
  if (qVoice.Active())
    missingClipLog_.Missing(ident, item, code, QDateTime::currentDateTime(),
                            unplayableClips_.take(ident.toLower()));
}

void Tdat::AnnouncingChanged(bool announcing) {
  // The counts stay off while codes are announced and come back at the next idle moment.
  counts_.AnnouncingChanged(announcing);
  // A voice table closed by a failure opens again at the first clip, after the code's lock
  // has been had: a server that does not answer then keeps the chip waiting one timeout, not
  // one for the voice table and another for the lock.
  if (announcing)
    voiceTableTried_ = false;
  emit announcingChanged(announcing);
}

void Tdat::OpenVoiceTable() {
  voiceTableFailures_.Attempt([this] {
    qVoice.OpenLogged();
    return qVoice.Active();
  });
}

// A row whose clip is empty has no clip: the word's plain form is tried instead.
static bool HasClip(const TADOQueryX &query, const QString &blobField) {
  return !query.FieldValue(blobField).toByteArray().isEmpty();
}

bool Tdat::PlayAnnouncedClip(const QString &ident) {
  if (!qVoice.Active() && !voiceTableTried_) {
    voiceTableTried_ = true;
    OpenVoiceTable();
  }
  // Only a clip that exists tries the device, so a missing "_v" variant does not count as the
  // device working again.
  if (!qVoice.Active() ||
      (!ident.isEmpty() && !qVoice.Locate(QStringLiteral("Ident"), ident, loCaseInsensitive)))
    return false;
  if (!HasClip(qVoice, QStringLiteral("snd")))
    return false;
  // A clip that cannot be decoded counts as missing: the plain word or the synthesiser stands
  // in for it, and it is logged with the reason.
  const QString decodeError = ClipDecodeError(*qVoice.BlobReadStream(QStringLiteral("snd")));
  if (!decodeError.isEmpty()) {
    unplayableClips_.insert(ident.toLower(),
                            kUnplayableReason + QStringLiteral(", ") + decodeError);
    return false;
  }
  const bool wasFailing = soundFailures_.Failing();
  const bool played = soundFailures_.Attempt([this] {
    // the row just located
    status.Play([this] { PlayClip(qVoice, QStringLiteral("snd"), QString()); });
    return true;
  });
  // The sound system's own lines go to the log with the first report of a run only.
  const QStringList soundSystemLines = soundSystemMessages_.Take();
  if (!played && !wasFailing)
    for (const QString &line : soundSystemLines)
      LogProgramLine(QStringLiteral("ALSA: ") + line);
  return true;
}

bool Tdat::PlayClip(TADOQueryX &query, const QString &blobField, const QString &ident) {
  if (!query.Active())
    return false;
  ao.Stop(false);
  if (!ident.isEmpty() && !query.Locate(QStringLiteral("Ident"), ident, loCaseInsensitive))
    return false;
  if (!HasClip(query, blobField))
    return false;
  std::unique_ptr<QIODevice> stream = query.BlobReadStream(blobField);
  const double gainDb = ClipGainDb(query, *stream);
  MP3In.AttachStream(stream.get());
  auto detach = qScopeGuard([&] { MP3In.AttachStream(nullptr); });
  RunPlayback(gainDb);
  return true;
}

void Tdat::RunPlayback(double gainDb) {
  LoudnessGain1.SetGainDb(gainDb);
  ao.SetGapless(nast.ItemByValueName(QStringLiteral("PlynuleSpojovani"))->AsBoolean());
  ao.RunBlocking();
}

QString Tdat::SpokenTextOf(const QString &word) {
  try {
    const QString spoken = pronunciation_.Read(word);
    if (!spoken.isEmpty())
      return spoken;
  } catch (const Error &e) {
    qWarning("Spoken text of \"%s\" not read: %s", qPrintable(word), qPrintable(e.message()));
  }
  return word; // the identifier, the last resort
}

bool Tdat::SpeakMissingWord(const QString &word, const QString &itemName) {
  if (word.isEmpty() || !nast.ItemByValueName(QStringLiteral("SyntezaSlov"))->AsBoolean())
    return false;
  ao.Stop(false);
  const QString text = itemName.trimmed().isEmpty() ? SpokenTextOf(word) : itemName;
  // At the rate of the clips played before, so the device is opened as for them.
  const uint32_t rate = ao.DeviceRate() ? ao.DeviceRate() : 44100;
  try {
    SpeechIn.SetPcm(spokenWords_.Pcm(text, rate), 16, 1, rate);
  } catch (const Error &e) {
    qWarning("The word \"%s\" not synthesised: %s", qPrintable(word), qPrintable(e.message()));
    return false;
  }
  LoudnessGain1.SetInput(&SpeechIn);
  auto restore = qScopeGuard([this] { LoudnessGain1.SetInput(&MP3In); });
  RunPlayback(GainTowardsTarget(MeasureLoudness(SpeechIn)));
  return true;
}

double Tdat::GainTowardsTarget(double lufs) {
  if (!nast.ItemByValueName(QStringLiteral("VyrovnatHlasitost"))->AsBoolean())
    return 0;
  return GainTowards(lufs, nast.ItemByValueName(QStringLiteral("CilovaHlasitost"))->AsInteger());
}

double Tdat::ClipGainDb(TADOQueryX &query, QIODevice &clip) {
  if (!nast.ItemByValueName(QStringLiteral("VyrovnatHlasitost"))->AsBoolean())
    return 0;
  const qint64 sndId = query.FieldAsInteger(QStringLiteral("snd_id"));
  std::optional<double> lufs;
  try {
    lufs = loudness_.Read(sndId);
  } catch (const Error &e) {
    qWarning("Loudness of clip %lld not read: %s", sndId, qPrintable(e.message()));
  }
  if (!lufs) {
    lufs = MeasureClipLoudness(clip);
    clip.seek(0);
    // A table that cannot take the value only costs a measurement at every play.
    try {
      loudness_.Write(sndId, *lufs);
    } catch (const Error &e) {
      qWarning("Loudness of clip %lld not kept: %s", sndId, qPrintable(e.message()));
    }
  }
  return GainTowardsTarget(*lufs);
}
