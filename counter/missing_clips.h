#pragma once

#include "counter/announce_rules.h"
#include "data/record_source.h"

#include <QSet>
#include <QString>
#include <QStringList>

// Which clips the canteen still has to record: the plain words that the phrases of today's
// items would say and the voice table has no clip for (a row with an empty clip counts as
// none). A missing "_v" variant is not reported: the plain word stands in for it.
class MissingClipsReport {
public:
  // clipIdents: the identifiers of the voice table's rows that hold a clip.
  MissingClipsReport(const PhraseTemplates &templates, const QStringList &clipIdents);

  // Adds the words of one item (the fields Pocet, Vyd and those its templates name), spoken
  // as now and as on a second read the same day (the template of items handed out before).
  void AddItem(const RecordSource &item);

  // The missing identifiers, each once (any letter case), sorted.
  QStringList Missing() const;

private:
  void AddPhrase(const RecordSource &item, const QString &templ);

  PhraseTemplates templates_;
  QSet<QString> clips_;   // lower case
  QSet<QString> missing_; // lower case
  QStringList found_;     // as first met
};

// Today's items of every diner that the announcement could speak: meals whose course has a
// voice row and buffet items whose stock item has one, each distinct combination of ident,
// pocet, vyd and nazev once.
QString TodayItemsSql();
// The identifiers of the voice rows that hold a clip.
QString RecordedClipsSql();
