// The data module's side of the announcement: its settings, the counts around it and the
// clip player over the voice table.
#include "app/udata.h"

#include "audio/loudness.h"
#include "data/error.h"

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
    missingClipLog_.Missing(ident, item, code, QDateTime::currentDateTime());
}

void Tdat::AnnouncingChanged(bool announcing) {
  // The counts stay off while codes are announced and come back at the next idle moment.
  counts_.AnnouncingChanged(announcing);
  if (announcing && !qVoice.Active())
    OpenVoiceTable();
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
  // Only a clip that exists tries the device, so a missing "_v" variant does not count as the
  // device working again.
  if (!qVoice.Active() ||
      (!ident.isEmpty() && !qVoice.Locate(QStringLiteral("Ident"), ident, loCaseInsensitive)))
    return false;
  if (!HasClip(qVoice, QStringLiteral("snd")))
    return false;
  soundFailures_.Attempt([this] {
    status.Play([this] { PlayClip(qVoice, QStringLiteral("snd"), QString()); }); // the row located
    return true;
  });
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

bool Tdat::SpeakMissingWord(const QString &word) {
  if (word.isEmpty() || !nast.ItemByValueName(QStringLiteral("SyntezaSlov"))->AsBoolean())
    return false;
  ao.Stop(false);
  // At the rate of the clips played before, so the device is opened as for them.
  const uint32_t rate = ao.DeviceRate() ? ao.DeviceRate() : 44100;
  try {
    SpeechIn.SetPcm(spokenWords_.Pcm(word, rate), 16, 1, rate);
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
