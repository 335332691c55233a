// Which identifiers today's items need and the voice table lacks: a table of cases.
#include "counter/missing_clip_log.h"
#include "counter/missing_clips.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

// One item row: field names in any case, as the queries spell them.
class Row : public RecordSource {
public:
  // Field names are stored lowercased and values decoded from UTF-8.
  Row(std::initializer_list<std::pair<const char *, const char *>> fields) {
    for (const auto &[name, value] : fields)
      fields_.insert(QString::fromLatin1(name).toLower(), QString::fromUtf8(value));
  }
  // Looks the name up lowercased, so "Ident" and "ident" reach the same field; an absent field
  // gives an empty optional.
  std::optional<QString> fieldText(const QString &name) const override {
    const auto it = fields_.find(name.toLower());
    if (it == fields_.end())
      return std::nullopt;
    return *it;
  }

private:
  QMap<QString, QString> fields_;
};

// The first member is the kusPol flag; the templates use #name# placeholders filled from the
// item's fields, here #ident# and #pocet#.
const PhraseTemplates kCanteen{false, "#ident#", "#ident# - - #pocet# $ks", "jizvydano - #ident#"};
// Every clip the items below can need: course names, counts, the kus forms, the jizvydano word and
// two _v variants.
const QStringList kAllClips{"gulas", "svickova", "kolac", "jizvydano", "1",   "2",
                            "3",     "kus",      "kusy",  "kusu",      "1_v", "kus_v"};

// Works on its own copy and drops every occurrence of each removed name.
QStringList Without(QStringList clips, const QStringList &removed) {
  for (const QString &r : removed)
    clips.removeAll(r);
  return clips;
}

// gulas (one ordered, none handed out) needs "gulas", "1" and "kus", plus jizvydano, which a
// second read of the chip would say; svickova, handed out in full with Vyd equal to Pocet, needs
// only the jizvydano phrase. Missing comes sorted, once per word whatever its case, in the item's
// spelling.
TEST(MissingClips, ListsThePlainWordsThatHaveNoClip) {
  const Row gulas{{"Ident", "gulas"}, {"Pocet", "1"}, {"Vyd", "0"}};
  const Row svickova{{"ident", "Svickova"}, {"pocet", "2"}, {"vyd", "2"}};
  const Row kolac{{"Ident", "kolac"}, {"Pocet", "3"}, {"Vyd", "0"}};
  // An empty identifier yields no word, so only the count "5" can go missing.
  const Row noIdent{{"Ident", ""}, {"Pocet", "5"}, {"Vyd", "0"}};
  PhraseTemplates kusPol = kCanteen;
  kusPol.kusPol = true;
  PhraseTemplates doubleBlank = kCanteen;
  // The two blanks leave an empty word between them, which needs no clip; with no $ks in this
  // format, no kus form is asked for.
  doubleBlank.format = "#ident#  #pocet#";
  PhraseTemplates unknownField = kCanteen;
  // #cena# is not a field of these rows, so it stays literal and is looked up as a clip.
  unknownField.format = "#ident# #cena#";

  const struct {
    const char *name;
    PhraseTemplates templates;
    QStringList clips;
    std::vector<const Row *> items;
    QStringList missing;
  } cases[] = {
      {"everything recorded", kCanteen, kAllClips, {&gulas, &svickova, &kolac}, {}},
      {"no items, nothing needed", kCanteen, {}, {}, {}},
      {"a course, its count and its kus form",
       kCanteen,
       Without(kAllClips, {"gulas", "1", "kus"}),
       {&gulas},
       {"1", "gulas", "kus"}},
      {"a second read says jizvydano",
       kCanteen,
       Without(kAllClips, {"jizvydano"}),
       {&gulas},
       {"jizvydano"}},
      {"handed out already: only the jizvydano phrase",
       kCanteen,
       Without(kAllClips, {"2", "kusy"}),
       {&svickova},
       {}},
      {"letter case does not matter, each once",
       kCanteen,
       Without(kAllClips, {"svickova"}),
       {&svickova, &svickova},
       {"Svickova"}},
      {"the _v variant is no stand-in for the plain word",
       kCanteen,
       Without(kAllClips, {"kus"}),
       {&gulas},
       {"kus"}},
      {"KusPol: one piece says only the per-piece template",
       kusPol,
       Without(kAllClips, {"1", "kus"}),
       {&gulas},
       {}},
      {"several items, sorted",
       kCanteen,
       Without(kAllClips, {"kolac", "3", "gulas"}),
       {&kolac, &gulas},
       {"3", "gulas", "kolac"}},
      {"an empty word is silent, not missing",
       doubleBlank,
       {},
       {&gulas},
       {"1", "gulas", "jizvydano"}},
      {"an item without an identifier", kCanteen, kAllClips, {&noIdent}, {"5"}},
      {"a placeholder that names no field stays a word",
       unknownField,
       kAllClips,
       {&gulas},
       {"#cena#"}},
  };
  // A fresh report per case; every item goes through AddItem before Missing is read.
  for (const auto &c : cases) {
    MissingClipsReport report(c.templates, c.clips);
    for (const Row *item : c.items)
      report.AddItem(*item);
    EXPECT_EQ(report.Missing(), c.missing) << c.name;
  }
}

// Unplayable names match clips whatever their case ("GULAS" marks "gulas"), and such a clip is
// listed with the suffix " (nelze přehrát)"; gulas is ordered twice here, so the default template
// asks for "2".
TEST(MissingClips, ClipsThatCannotBePlayedAreListedWithTheReason) {
  const Row gulas{{"Ident", "gulas"}, {"Pocet", "2"}, {"Vyd", "0"}};
  PhraseTemplates tooLong = kCanteen;
  tooLong.format = QString(kMaxPhraseLength + 1, 'x'); // the default template stands in
  const struct {
    const char *name;
    PhraseTemplates templates;
    QStringList clips, unplayable, missing;
  } cases[] = {
      {"an unplayable clip is missing, with its reason",
       kCanteen,
       Without(kAllClips, {"gulas"}),
       {"GULAS"},
       {"gulas (nelze přehrát)"}},
      {"a broken variant is not asked for: the plain word stands in",
       kCanteen,
       kAllClips,
       {"kus_v"},
       {}},
      {"a template beyond its bound is read as the default",
       tooLong,
       Without(kAllClips, {"2"}),
       {},
       {"2"}},
  };
  for (const auto &c : cases) {
    // The three-argument form adds the names of clips that exist but cannot be played.
    MissingClipsReport report(c.templates, c.clips, c.unplayable);
    report.AddItem(gulas);
    EXPECT_EQ(report.Missing(), c.missing) << c.name;
  }
}

// The log writes a line the first time an identifier is seen on a day, in any letter case, and
// again on a later day; the line carries the time as yyyy-MM-dd HH:mm:ss, the quoted identifier,
// the item and the code, then ": " and the reason when one is given.
TEST(MissingClips, EachIdentifierIsLoggedOnceADay) {
  const QDateTime morning(QDate(2026, 3, 2), QTime(11, 5, 0));
  const QDateTime noon(QDate(2026, 3, 2), QTime(12, 0, 30));
  const QDateTime nextDay(QDate(2026, 3, 3), QTime(11, 0, 0));
  const struct {
    const char *ident, *item, *code;
    QDateTime now;
    const char *line; // nullptr: nothing written
    // Empty by default, which adds no reason to the line.
    const char *reason = "";
  } calls[] = {
      {"kusy", "Svíčková", "87654321", morning,
       "2026-03-02 11:05:00 Chybí nahrávka \"kusy\" (položka Svíčková, kód 87654321)"},
      {"kusy", "Koláč", "11112222", noon, nullptr}, // already known today
      {"KUSY", "Koláč", "11112222", noon, nullptr}, // any letter case
      {"gulas", "Gulášová polévka", "11112222", noon,
       "2026-03-02 12:00:30 Chybí nahrávka \"gulas\" (položka Gulášová polévka, kód 11112222)"},
      {"kusy", "Koláč", "11112222", nextDay,
       "2026-03-03 11:00:00 Chybí nahrávka \"kusy\" (položka Koláč, kód 11112222)"},
      {"kolac", "Koláč", "11112222", nextDay,
       "2026-03-03 11:00:00 Chybí nahrávka \"kolac\" (položka Koláč, kód 11112222): nelze "
       "přehrát, no MP3 audio",
       "nelze přehrát, no MP3 audio"},
  };
  QStringList written;
  // The writer callback collects every line the log emits.
  MissingClipLog log([&](const QString &line) { written << line; });
  for (const auto &c : calls) {
    // Emptied per call, so each expectation sees only that call's line.
    written.clear();
    log.Missing(QString::fromUtf8(c.ident), QString::fromUtf8(c.item), c.code, c.now,
                QString::fromUtf8(c.reason));
    EXPECT_EQ(written, c.line ? QStringList{QString::fromUtf8(c.line)} : QStringList{})
        << c.ident << " " << c.now.toString().toStdString();
  }
}

} // namespace
