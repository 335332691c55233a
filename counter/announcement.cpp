/*
 * Runs the announcements of codes. Announce serialises them with busy_ and a bounded queue; events
 * let through before every clip may call Announce again, and it then only queues the code.
 * AnnounceOne reads the settings once per code, skips a repeat, takes the shared code lock and
 * runs the meals pass, then the buffet pass. In each pass an item is marked, shown, then spoken
 * clip by clip. lastCode_ and lastEndedAt_ carry the repeat window across codes, and PrevItemLine
 * carries the display's second row across items.
 */
#include "counter/announcement.h"

#include "data/text_utils.h"

#include <QScopeGuard>
#include <algorithm>

Announcement::Announcement(AnnouncementPorts ports, std::function<AnnouncementSettings()> settings,
                           Reporter report)
    : ports_(ports), readSettings_(std::move(settings)), report_(std::move(report)) {}

void Announcement::Announce(const QString &code) {
  // A call made from inside a running announcement while events are let through ends up here.
  if (busy_) {
    Enqueue(code);
    return;
  }
  busy_ = true;
  if (onBusyChanged)
    onBusyChanged(true);
  // The guard clears busy_ on every exit, an exception included.
  auto finish = qScopeGuard([this] {
    busy_ = false;
    if (onBusyChanged)
      onBusyChanged(false);
  });
  QString next = code;
  // The first code runs, then each queued one, until TakePending finds none left.
  do {
    // Each code is reported on its own, so one failure does not lose the codes behind it.
    report_([&] { AnnounceOne(next); });
  } while (TakePending(next));
}

void Announcement::Enqueue(const QString &code) {
  // Codes are compared as exact strings.
  for (const PendingCode &waiting : pending_)
    if (waiting.code == code) {
      Log(QStringLiteral("Kód %1 už čeká na vydání, znovu nezařazen").arg(code));
      return;
    }
  if (pending_.size() >= kMaxPending) {
    Log(QStringLiteral("Kód %1 nezařazen: čeká již %2 kódů").arg(code).arg(kMaxPending));
    return;
  }
  // readAt starts the wait limit checked in TakePending.
  pending_.append({code, ports_.pacer.Now()});
}

bool Announcement::TakePending(QString &code) {
  while (!pending_.isEmpty()) {
    const PendingCode waiting = pending_.takeFirst();
    // Unsigned subtraction survives the wrap: Now 5 and readAt 4294967290 give 11.
    const uint32_t waited = ports_.pacer.Now() - waiting.readAt;
    // A stale code is dropped and the loop goes on to the next one.
    if (waited <= kMaxWaitMs) {
      code = waiting.code;
      return true;
    }
    Log(QStringLiteral("Kód %1 čekal %2 ms, zahozen bez vydání").arg(waiting.code).arg(waited));
  }
  return false;
}

void Announcement::AnnounceOne(const QString &code) {
  code_ = code;
  ports_.pacer.LetEventsThrough();
  // Read once per code, so a settings change takes effect from the next code.
  settings_ = readSettings_();
  QStringList refused;
  settings_.templates = BoundedTemplates(settings_.templates, refused);
  // LogOnce keeps a refused template from being logged again for every code.
  for (const QString &key : refused)
    LogOnce(QStringLiteral("Šablona %1 je delší než %2 znaků, platí výchozí")
                .arg(key)
                .arg(kMaxPhraseLength));
  // lastCode_ is set only after both passes succeed, so a failed announcement is never a repeat.
  if (IsRepeat(code))
    return;
  ItemSource &items = ports_.items;
  if (!items.LockCode(code))
    return;
  // Unlocks on every return; AnnouncePass may already have unlocked, which UnlockCode allows.
  auto unlock = qScopeGuard([&] { items.UnlockCode(); });
  // n runs across both passes, so only the code's first item clears the display.
  int n = 0;
  if (!AnnouncePass(Pass::Meals, code, n) || !AnnouncePass(Pass::Buffet, code, n))
    return; // a failed announcement may be tried again at once
  lastCode_ = code;
  lastEndedAt_ = ports_.pacer.Now();
}

bool Announcement::IsRepeat(const QString &code) {
  if (code != lastCode_)
    return false;
  const uint32_t since = ports_.pacer.Now() - lastEndedAt_;
  // With repeatWindowMs 3000, the same code 2500 ms after the end is skipped, and at 3000 ms it is
  // announced.
  if (since >= uint32_t(settings_.repeatWindowMs))
    return false;
  Log(QStringLiteral("Kód %1 přečten znovu %2 ms po vydání, přeskočen").arg(code).arg(since));
  return true;
}

bool Announcement::AnnouncePass(Pass pass, const QString &code, int &n) {
  ItemSource &items = ports_.items;
  if (!items.OpenPass(pass, code))
    return false;
  const bool lastPass = pass == Pass::Buffet;
  const int rowCount = items.RowCount();
  // Other terminals may read the code as soon as its last item is marked.
  if (lastPass && rowCount == 0)
    items.UnlockCode();
  for (int k = 0; k < rowCount; ++k) {
    ++n;
    // What is spoken is handed out, so it must be recorded first; an item handed out before
    // is announced as such and keeps the record it has.
    const bool handedOutBefore = items.IntField(QStringLiteral("Vyd")) > 0;
    const MarkOutcome outcome =
        handedOutBefore ? MarkOutcome::HandedOutElsewhere : items.MarkHandedOut();
    // True both for a row whose Vyd was already set and for one another terminal marked just now.
    const bool handedOut = outcome == MarkOutcome::HandedOutElsewhere;
    // The line is shown before the failure check, so the failed item stays on row 1 with the
    // warning on row 2.
    ShowItemLine(n, handedOut);
    if (outcome == MarkOutcome::Gone || outcome == MarkOutcome::Failed) {
      if (settings_.useDisp)
        ports_.display.WriteRow(2, kMarkFailedLine);
      return false;
    }
    if (lastPass && k == rowCount - 1)
      items.UnlockCode();
    // Only the last item of a pass ends its phrase on a plain word.
    SpeakItem(k, rowCount, handedOut);
    items.Next();
  }
  return true;
}

void Announcement::Log(const QString &line) {
  if (onLog)
    onLog(line);
}

void Announcement::LogOnce(const QString &line) {
  // loggedOnce_ keeps every distinct line it has seen.
  if (loggedOnce_.contains(line))
    return;
  loggedOnce_.insert(line);
  Log(line);
}

void Announcement::SpeakItem(int k, int rowCount, bool handedOut) {
  ItemSource &items = ports_.items;
  // The bool passes as vyd 1 or 0, picking vydFormat for items handed out before.
  const QString templ =
      ItemTemplate(settings_.templates, items.IntField(QStringLiteral("Pocet")), handedOut);
  const QString phrase = FillFromRecord(&items.Row(), templ);
  if (phrase.size() > kMaxPhraseLength)
    LogOnce(QStringLiteral("Věta položky %1 je delší než %2 znaků, zkrácena")
                .arg(items.TextField(QStringLiteral("nazev")).left(60)) // enough to find the item
                .arg(kMaxPhraseLength));
  SpeakPhrase(BoundedPhrase(phrase), k < rowCount - 1);
  // A 300 ms gap after each item.
  ports_.pacer.Wait(300);
}

void Announcement::SpeakPhrase(const QString &text, bool continues) {
  for (const PhraseStep &step : PhrasePlan(text, continues)) {
    if (step.pause) {
      ports_.pacer.Wait(100);
      continue;
    }
    // any_of stops at the first clip that plays, so a found "_v" variant means the plain word is
    // not tried.
    const bool played = std::any_of(step.idents.begin(), step.idents.end(),
                                    [this](const QString &ident) { return PlayClip(ident); });
    if (!played && onMissingClip)
      onMissingClip(step.idents.last(), ports_.items.TextField(QStringLiteral("nazev")), code_);
    // The plain word, tried last, is what is missing.
    if (!played && !step.idents.isEmpty())
      ports_.clips.SpeakMissing(step.idents.last(), ItemNameOf(step.idents.last()));
  }
}

QString Announcement::ItemNameOf(const QString &word) const {
  const ItemSource &items = ports_.items;
  // The word is compared with the row's ident ignoring case.
  if (word.compare(items.TextField(QStringLiteral("ident")), Qt::CaseInsensitive) != 0)
    return QString();
  return items.TextField(QStringLiteral("nazev"));
}

bool Announcement::PlayClip(const QString &ident) {
  // A reader's code read meanwhile is caught here and waits for this announcement.
  ports_.pacer.LetEventsThrough();
  return ports_.clips.Play(ident);
}

void Announcement::ShowItemLine(int n, bool handedOut) {
  if (!settings_.useDisp)
    return;
  ItemSource &items = ports_.items;
  const QString line = ItemDisplayLine(items.TextField(QStringLiteral("nazev")), handedOut,
                                       items.TextField(QStringLiteral("Pocet")));
  // The first item of a code clears the display and fills row 1. Later items go on row 1, with the
  // previous item moved to row 2.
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
