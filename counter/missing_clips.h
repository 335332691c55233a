#pragma once

#include "counter/announce_rules.h"
#include "data/record_source.h"

#include <QSet>
#include <QString>
#include <QStringList>

// Why a clip that exists is listed and logged as missing.
inline const QString kUnplayableReason = QStringLiteral("nelze přehrát");

// The largest clip that is decoded; a larger blob is refused unread, since no spoken word comes
// near it and a careless upload must not fill the memory.
inline constexpr qint64 kMaxClipBytes = 16 * 1024 * 1024;

// Which clips the canteen still has to record: the plain words that the phrases of today's
// items would say and the voice table has no clip for (a row with an empty clip counts as
// none), and those whose clip cannot be played, listed as "<word> (nelze přehrát)". A missing
// "_v" variant is not reported: the plain word stands in for it.
class MissingClipsReport {
public:
  // clipIdents: the identifiers of the voice table's rows that hold a playable clip;
  // unplayableIdents: those whose clip cannot be played.
  MissingClipsReport(const PhraseTemplates &templates, const QStringList &clipIdents,
                     const QStringList &unplayableIdents = {});

  // Adds the words of one item (the fields Pocet, Vyd and those its templates name), spoken
  // as now and as on a second read the same day (the template of items handed out before).
  void AddItem(const RecordSource &item);

  // The missing identifiers, each once (any letter case), sorted.
  QStringList Missing() const;

private:
  void AddPhrase(const RecordSource &item, const QString &templ);

  PhraseTemplates templates_;
  QSet<QString> clips_;      // lower case
  QSet<QString> unplayable_; // lower case
  QSet<QString> missing_;    // lower case
  QStringList found_;        // as first met
};

// Today's items of every diner that the announcement could speak: meals whose course has a
// voice row and buffet items whose stock item has one, each distinct combination of ident,
// pocet, vyd and nazev once.
QString TodayItemsSql();
// The voice rows that hold a clip: Ident, the clip's length in bytes (Delka) and the clip
// itself (snd) only when it is at most kMaxClipBytes long, so an oversized one is never read.
QString RecordedClipsSql();
