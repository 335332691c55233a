// The dispensing announcement: for a chip code, show, speak and mark today's meals, then
// today's buffet items.
#include "app/announce_rules.h"
#include "app/top_level.h"
#include "app/udata.h"
#include "data/clock.h"
#include "data/sql_quote.h"
#include "data/text_utils.h"

#include <QCoreApplication>
#include <QScopeGuard>

void Tdat::Announce(const QString &code) {
  if (!AcceptCodeLength(code))
    return;
  if (announcing_) {
    // The running announcement keeps qWorkx; this code waits for it.
    pendingCodes_ << code;
    return;
  }
  announcing_ = true;
  emit announcingChanged(true);
  auto finish = qScopeGuard([this] {
    announcing_ = false;
    IdleCountsDue = true;
    TimerCountsOn = true;
    emit announcingChanged(false);
  });
  QString next = code;
  for (;;) {
    // Each code is reported on its own, so one failure does not lose the codes behind it.
    RunReported([&] { AnnounceOne(next); });
    if (pendingCodes_.isEmpty())
      break;
    next = pendingCodes_.takeFirst();
  }
}

void Tdat::AnnounceOne(const QString &code) {
  QCoreApplication::processEvents();
  IdleCountsDue = false;
  TimerCountsOn = false;
  int n = 0;
  if (!AnnouncePass(scGetObjednavky, scVydatObj, QStringLiteral("Objednavka_id"), code, n))
    return;
  AnnouncePass(scGetBufetObj, scVydatBufet, QStringLiteral("id"), code, n);
}

bool Tdat::AnnouncePass(int queryIndex, int markIndex, const QString &keyField, const QString &code,
                        int &n) {
  // The code goes between the quotes of the SQL text as a literal's contents, so a quote in
  // it cannot end the literal.
  qWorkx.OpenNamed(queryIndex, {SqlStringContents(code)});
  if (!qWorkx.Active())
    return false; // the query component has shown and logged why
  const int rowCount = qWorkx.RecordCount();
  for (int k = 0; k < rowCount; ++k) {
    ++n;
    ShowItemLine(n);
    SpeakItem(k, rowCount);
    RunCommandFmt(sc.Strings()[markIndex], {qWorkx.FieldAsInteger(keyField)});
    qWorkx.Next();
  }
  return true;
}

void Tdat::SpeakItem(int k, int rowCount) {
  const int count = qWorkx.FieldAsInteger(QStringLiteral("Pocet"));
  PhraseTemplates templates;
  templates.kusPol = nast.ItemByValueName(QStringLiteral("KusPol"))->AsBoolean();
  templates.kusPolF = nast.ItemByValueName(QStringLiteral("KusPolF"))->AsString();
  templates.format = nast.ItemByValueName(QStringLiteral("Format"))->AsString();
  templates.vydFormat = nast.ItemByValueName(QStringLiteral("VydFormat"))->AsString();
  const QString templ =
      ItemTemplate(templates, count, qWorkx.FieldAsInteger(QStringLiteral("Vyd")));
  SpeakPhrase(FillFromRecord(&qWorkx, templ), k < rowCount - 1);
  Sleep(300);
}

void Tdat::SpeakPhrase(const QString &text, bool continues) {
  for (const PhraseStep &step : PhrasePlan(text, continues)) {
    if (step.pause) {
      Sleep(100);
      continue;
    }
    for (const QString &ident : step.idents)
      if (PlayClip(qVoice, QStringLiteral("snd"), ident))
        break;
  }
}

bool Tdat::PlayClip(TADOQueryX &query, const QString &blobField, const QString &ident) {
  if (!query.Active())
    return false;
  ao.Stop(false);
  if (!ident.isEmpty() && !query.Locate(QStringLiteral("Ident"), ident, loCaseInsensitive))
    return false;
  QCoreApplication::processEvents();
  std::unique_ptr<QIODevice> stream = query.BlobReadStream(blobField);
  MP3In.AttachStream(stream.get());
  auto detach = qScopeGuard([&] { MP3In.AttachStream(nullptr); });
  ao.RunBlocking();
  return true;
}

void Tdat::ShowItemLine(int n) {
  if (!nast.ItemByValueName(QStringLiteral("UseDisp"))->AsBoolean())
    return;
  const QString line = ItemDisplayLine(qWorkx.FieldAsString(QStringLiteral("nazev")),
                                       qWorkx.FieldAsInteger(QStringLiteral("Vyd")),
                                       qWorkx.FieldAsString(QStringLiteral("Pocet")));
  if (n == 1) {
    displ.ClearDisplay();
    PrevItemLine = line;
    displ.WriteLine(1, line, daLeft, true);
  } else {
    displ.WriteLine(1, line, daLeft, true);
    displ.WriteLine(2, PrevItemLine, daLeft, true);
    PrevItemLine = line;
  }
}
