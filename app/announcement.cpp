/*
 * Announces each chip code by reading first the meals and then the buffet items for it, showing
 * each item on a two-row display, speaking it from a template as a run of clips, and marking it
 * handed out. Events let through by the pacer can call Announce again mid-announcement; such a
 * code is queued and taken in order by the loop already running. The settings are read anew for
 * every code.
 */
#include "app/announcement.h"

#include "data/text_utils.h"

#include <QScopeGuard>
#include <algorithm>

Announcement::Announcement(AnnouncementPorts ports, std::function<AnnouncementSettings()> settings,
                           Reporter report)
    : ports_(ports), readSettings_(std::move(settings)), report_(std::move(report)) {}

void Announcement::Announce(const QString &code) {
  // A call that arrives while busy only queues its code; the loop below in the outer call takes it
  // after the current one.
  if (busy_) {
    pendingCodes_ << code;
    return;
  }
  busy_ = true;
  if (onBusyChanged)
    onBusyChanged(true);
  // The guard clears busy_ and reports it on every way out of this method, including an exception,
  // so later codes are not queued forever.
  auto finish = qScopeGuard([this] {
    busy_ = false;
    if (onBusyChanged)
      onBusyChanged(false);
  });
  QString next = code;
  for (;;) {
    // Each code is reported on its own, so one failure does not lose the codes behind it.
    report_([&] { AnnounceOne(next); });
    if (pendingCodes_.isEmpty())
      break;
    next = pendingCodes_.takeFirst();
  }
}

void Announcement::AnnounceOne(const QString &code) {
  ports_.pacer.LetEventsThrough();
  settings_ = readSettings_();
  int n = 0;
  // A meals pass that cannot open skips the buffet pass too; a pass with no rows still returns
  // true and lets the buffet follow.
  if (!AnnouncePass(Pass::Meals, code, n))
    return;
  AnnouncePass(Pass::Buffet, code, n);
}

bool Announcement::AnnouncePass(Pass pass, const QString &code, int &n) {
  ItemSource &items = ports_.items;
  if (!items.OpenPass(pass, code))
    return false;
  const int rowCount = items.RowCount();
  for (int k = 0; k < rowCount; ++k) {
    // n runs on across both passes: with 2 meals and 1 buffet item the lines are 1, 2 and 3, so
    // only the very first item clears the display.
    ++n;
    ShowItemLine(n);
    SpeakItem(k, rowCount);
    items.MarkHandedOut();
    items.Next();
  }
  return true;
}

void Announcement::SpeakItem(int k, int rowCount) {
  ItemSource &items = ports_.items;
  const QString templ = ItemTemplate(settings_.templates, items.IntField(QStringLiteral("Pocet")),
                                     items.IntField(QStringLiteral("Vyd")));
  SpeakPhrase(FillFromRecord(&items.Row(), templ), k < rowCount - 1);
  ports_.pacer.Wait(300);
}

void Announcement::SpeakPhrase(const QString &text, bool continues) {
  for (const PhraseStep &step : PhrasePlan(text, continues)) {
    if (step.pause) {
      ports_.pacer.Wait(100);
      continue;
    }
    // any_of stops at the first ident that plays, so the idents are tried in their order and the
    // rest are skipped.
    const bool played = std::any_of(step.idents.begin(), step.idents.end(),
                                    [this](const QString &ident) { return PlayClip(ident); });
    // The plain word, tried last, is what is missing.
    if (!played && !step.idents.isEmpty())
      ports_.clips.SpeakMissing(step.idents.last());
  }
}

bool Announcement::PlayClip(const QString &ident) {
  // A reader's code read meanwhile is caught here and waits for this announcement.
  ports_.pacer.LetEventsThrough();
  return ports_.clips.Play(ident);
}

void Announcement::ShowItemLine(int n) {
  if (!settings_.useDisp)
    return;
  ItemSource &items = ports_.items;
  const QString line = ItemDisplayLine(items.TextField(QStringLiteral("nazev")),
                                       items.IntField(QStringLiteral("Vyd")),
                                       items.TextField(QStringLiteral("Pocet")));
  // The first item clears the display and fills row 1; each later item takes row 1 and moves the
  // previous line down to row 2.
  if (n == 1) {
    ports_.display.Clear();
    PrevItemLine = line;
    ports_.display.WriteRow(1, line);
  } else {
    ports_.display.WriteRow(1, line);
    ports_.display.WriteRow(2, PrevItemLine);
    PrevItemLine = line;
  }
}
