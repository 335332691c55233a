/*
 * Collects the clip identifiers that today's items would speak and that the recorded clips lack.
 * The known and unplayable identifiers are held lowercased. Each added item is filled into its
 * phrase templates and planned, and each word neither recorded nor already found is kept once, in
 * its first spelling. Missing returns these sorted. TodayItemsSql and RecordedClipsSql give the
 * queries whose rows feed it.
 */
#include "counter/missing_clips.h"

#include "data/text_utils.h"

#include <algorithm>

MissingClipsReport::MissingClipsReport(const PhraseTemplates &templates,
                                       const QStringList &clipIdents,
                                       const QStringList &unplayableIdents) {
  // The templates the bounding refuses are dropped here, and nothing in this report lists them.
  QStringList refused; // the announcement reports them
  templates_ = BoundedTemplates(templates, refused);
  for (const QString &ident : clipIdents)
    clips_.insert(ident.toLower());
  for (const QString &ident : unplayableIdents)
    unplayable_.insert(ident.toLower());
}

void MissingClipsReport::AddItem(const RecordSource &item) {
  const auto number = [&](const char *field) {
    // A missing or non-numeric field counts as 0.
    return StrToIntDefault(item.fieldText(QString::fromLatin1(field)).value_or(QString()), 0);
  };
  const int count = number("Pocet");
  const int vyd = number("Vyd");
  AddPhrase(item, ItemTemplate(templates_, count, vyd));
  // An item not yet handed out is also phrased as if handed out (vyd 1). For example, count 2 and
  // vyd 0 checks the templates for (2, 0) and (2, 1), so the words of both announcements are
  // covered.
  if (vyd <= 0)
    AddPhrase(item, ItemTemplate(templates_, count, 1));
}

void MissingClipsReport::AddPhrase(const RecordSource &item, const QString &templ) {
  // As the last phrase of a pass, every word is tried as its plain clip in the end.
  for (const PhraseStep &step : PhrasePlan(FillFromRecord(&item, templ), false)) {
    // Pauses and steps without identifiers have no clip to check.
    if (step.pause || step.idents.isEmpty())
      continue;
    const QString &word = step.idents.last();
    const QString key = word.toLower();
    if (word.isEmpty() || clips_.contains(key) || missing_.contains(key))
      continue;
    missing_.insert(key);
    // A word on the unplayable list is reported with kUnplayableReason in parentheses, so a
    // recording that exists but fails is told apart from one never made.
    found_ << (unplayable_.contains(key) ? word + QStringLiteral(" (") + kUnplayableReason + u')'
                                         : word);
  }
}

QStringList MissingClipsReport::Missing() const {
  // The copy is sorted, not found_, so found_ keeps its first-seen order; the sort ignores letter
  // case.
  QStringList sorted = found_;
  std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  return sorted;
}

// A union of today's ordered courses and today's buffet receipt lines, each with its sound ident,
// count (pocet), handed-out value (vyd) and name, the fields AddItem reads.
QString TodayItemsSql() {
  return QStringLiteral("select distinct tsn.ident, tobj.kusu as pocet, tobj.vydanokusu as vyd,\r\n"
                        "tch.chodtxt as nazev\r\n"
                        "from tobjednavky as tobj\r\n"
                        "join tchody as tch on tobj.chod_id = tch.chod_id\r\n"
                        "join tsnd as tsn on tch.snd_id = tsn.snd_id\r\n"
                        "where tobj.datum = curdate()\r\n"
                        "union\r\n"
                        "select distinct tsn.ident, abs(poh.mnozstvi), poh.vyd, sk.nazev\r\n"
                        "from poh\r\n"
                        "join tuctenky as tuc on poh.id_uctenka = tuc.uctenka_id\r\n"
                        "join sklad as sk on poh.id_zbozi = sk.id\r\n"
                        "join tsnd as tsn on sk.id_snd = tsn.snd_id\r\n"
                        "where tuc.datum = curdate() and not poh.mnozstvi is null\r\n");
}

// Every clip with data is listed with its length, but snd comes back only up to kMaxClipBytes and
// is null above it, so an oversized clip still appears with its length.
QString RecordedClipsSql() {
  return QStringLiteral("select Ident, length(snd) as Delka,\r\n"
                        "case when length(snd) <= %1 then snd end as snd\r\n"
                        "from tsnd where length(snd) > 0\r\n")
      .arg(kMaxClipBytes);
}
