#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The rules of one announcement that need neither a database nor a device: which template
// an item uses, the Czech word for "piece", the display line and the clips of a phrase.

// "kus" for 1, "kusy" for 2 to 4, "kusu" for every other count (0 and negatives included).
QString KusWord(int count);

// The templates of the settings, as the announcement reads them.
struct PhraseTemplates {
  bool kusPol = false; // use kusPolF for a count of 1
  QString kusPolF;
  QString format;
  QString vydFormat; // items handed out before
};

// The longest template or filled phrase that is spoken. A phrase is a handful of words; 4,000
// characters is a hundred times any real one, yet filling and splitting that much stays far
// below a millisecond, so a damaged setting or database text cannot hold up the counter.
inline constexpr qsizetype kMaxPhraseLength = 4000;

// What the window holds before any settings reach it; a template refused for its length falls
// back to these.
PhraseTemplates DefaultTemplates();

// The templates with each one longer than kMaxPhraseLength replaced by its default; `refused`
// receives the setting key ("KusPolF", "Format", "VydFormat") of each one replaced.
PhraseTemplates BoundedTemplates(const PhraseTemplates &templates, QStringList &refused);

// The phrase as spoken: at most kMaxPhraseLength characters, a longer one cut at its last blank
// within the bound so that no word is cut in half.
QString BoundedPhrase(const QString &phrase);

// The template of one item, "$ks" already replaced by the count's form of "kus".
QString ItemTemplate(const PhraseTemplates &templates, int count, int vyd);

// The item's 20-character display line: the name without accents, "VYD " before it when
// the item was handed out before, and " <count>ks" at the right end (a longer line keeps its
// length and still ends with the count).
QString ItemDisplayLine(const QString &name, int vyd, const QString &countText);

// One step of a spoken phrase: a 100 ms pause, or a clip tried by its identifiers in order
// (the in-sentence "_v" variant first, then the plain word).
struct PhraseStep {
  bool pause = false;
  QStringList idents;
  bool operator==(const PhraseStep &other) const = default;
};

// The steps of a filled template: words between single blanks, "-" a pause, every word but
// the very last of a pass (continues false) tried as its "_v" variant first. Words are
// trimmed of blanks and control characters; an empty word is silent (no step).
std::vector<PhraseStep> PhrasePlan(const QString &text, bool continues);

// The longest code a reader can deliver; a longer one is noise (a key held down, a pasted
// text) and must not reach the SQL.
inline constexpr qsizetype kMaxCodeLength = 64;

// False for a code longer than kMaxCodeLength, after noting it (cut) in the program's log.
bool AcceptCodeLength(const QString &code);
