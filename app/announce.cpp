// The data module's side of the announcement: its settings, the counts around it and the
// clip player over the voice table.
#include "app/udata.h"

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
  settings.repeatWindowMs = item("RepeatWindow")->AsInteger() * 1000;
  return settings;
}

void Tdat::ClipMissing(const QString &ident, const QString &item, const QString &code) {
  // Without the voice table every word is silent; that is no missing clip.
  if (qVoice.Active())
    missingClipLog_.Missing(ident, item, code, QDateTime::currentDateTime());
}

void Tdat::AnnouncingChanged(bool announcing) {
  // The counts stay off while codes are announced and come back at the next idle moment.
  IdleCountsDue = !announcing;
  TimerCountsOn = !announcing;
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
    PlayClip(qVoice, QStringLiteral("snd"), QString()); // the row just located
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
  MP3In.AttachStream(stream.get());
  auto detach = qScopeGuard([&] { MP3In.AttachStream(nullptr); });
  ao.RunBlocking();
  return true;
}
