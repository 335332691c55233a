/*
 * Holds the announcement's self-contained rules. They cover the Czech plural of "kus", template
 * choice and length bounds, the display line, turning a phrase into clip steps, and the code
 * length check. None of the functions keeps state.
 */
#include "counter/announce_rules.h"

#include "data/log_file.h"
#include "data/text_utils.h"

QString KusWord(int count) {
  if (count == 1)
    return QStringLiteral("kus");
  // Only 2 to 4 take "kusy"; 5, 0 and 22 all give "kusu".
  if (count >= 2 && count <= 4)
    return QStringLiteral("kusy");
  return QStringLiteral("kusu");
}

PhraseTemplates DefaultTemplates() {
  return {false, QStringLiteral("#ident#"), QStringLiteral("#ident# - - #pocet# $ks"),
          QStringLiteral("jizvydano - #ident#")};
}

PhraseTemplates BoundedTemplates(const PhraseTemplates &templates, QStringList &refused) {
  const PhraseTemplates defaults = DefaultTemplates();
  PhraseTemplates bounded = templates;
  // A table of member pointers, so each template is checked the same way and reported under its
  // setting key.
  const struct {
    const char *key;
    QString PhraseTemplates::*text;
  } keys[] = {{"KusPolF", &PhraseTemplates::kusPolF},
              {"Format", &PhraseTemplates::format},
              {"VydFormat", &PhraseTemplates::vydFormat}};
  for (const auto &key : keys)
    if ((bounded.*key.text).size() > kMaxPhraseLength) {
      bounded.*key.text = defaults.*key.text;
      refused << QString::fromLatin1(key.key);
    }
  return bounded;
}

QString BoundedPhrase(const QString &phrase) {
  if (phrase.size() <= kMaxPhraseLength)
    return phrase;
  // Searches backwards from index 4000. A blank at 3995 keeps 3995 characters; no blank, or one
  // only at index 0, gives a hard cut at 4000.
  const qsizetype blank = phrase.lastIndexOf(QLatin1Char(' '), kMaxPhraseLength);
  return phrase.left(blank > 0 ? blank : kMaxPhraseLength);
}

QString ItemTemplate(const PhraseTemplates &templates, int count, int vyd) {
  // kusPolF is used only for a count of 1 with kusPol set, and vyd > 0 overrides both.
  QString templ = (count == 1 && templates.kusPol) ? templates.kusPolF : templates.format;
  if (vyd > 0)
    templ = templates.vydFormat;
  // Every "$ks" is replaced: with count 3, "#pocet# $ks" becomes "#pocet# kusy".
  return templ.replace(QStringLiteral("$ks"), KusWord(count), Qt::CaseSensitive);
}

QString ItemDisplayLine(const QString &name, int vyd, const QString &countText) {
  const QString plain = StripAccents(name);
  QString line = vyd > 0 ? QStringLiteral("VYD ") + plain : plain;
  const QString right = QStringLiteral(" ") + countText + QStringLiteral("ks");
  line = PadStr(QStringLiteral(" "), line, 20, false);
  // The count overwrites the line's end. For a 20-character line and countText "2", right is "
  // 2ks", giving the first 16 characters plus " 2ks". If right is longer than the line, only right
  // is left.
  return line.left(std::max<qsizetype>(0, line.size() - right.size())) + right;
}

// Blanks and control characters at both ends, as the program's Trim removes them.
static QString TrimWord(const QString &word) {
  qsizetype begin = 0, end = word.size();
  // Values up to ' ' cover space, tab, CR, LF and the other control characters below it.
  while (begin < end && word[begin].unicode() <= ' ')
    ++begin;
  while (end > begin && word[end - 1].unicode() <= ' ')
    --end;
  return word.mid(begin, end - begin);
}

std::vector<PhraseStep> PhrasePlan(const QString &text, bool continues) {
  QStringList words;
  SplitToList(text, QLatin1Char(' '), words, true);
  std::vector<PhraseStep> steps;
  for (qsizetype i = 0; i < words.size(); ++i) {
    if (words[i] == QStringLiteral("-")) {
      steps.push_back({true, {}});
      continue;
    }
    const QString word = TrimWord(words[i]);
    // An empty word names no clip; looking it up would replay the last clip found.
    if (word.isEmpty())
      continue;
    PhraseStep step;
    // For "a b c" with continues false: a gives [a_v, a], b gives [b_v, b], c gives [c]. i counts
    // every split word, "-" and empty ones included.
    if (continues || i != words.size() - 1)
      step.idents << word + QStringLiteral("_v");
    step.idents << word;
    steps.push_back(step);
  }
  return steps;
}

bool AcceptCodeLength(const QString &code) {
  if (code.size() <= kMaxCodeLength)
    return true;
  // The log shows only the first kMaxCodeLength characters of the code.
  LogProgramLine(QStringLiteral("Code of %1 characters rejected (longest %2): %3...")
                     .arg(code.size())
                     .arg(kMaxCodeLength)
                     .arg(code.left(kMaxCodeLength)));
  return false;
}
