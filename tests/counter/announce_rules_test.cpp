/*
 * Checks the plain text rules behind an announcement: the word for a count of pieces, which
 * template speaks an item and how $ks is filled, the fixed-width display line, how a filled phrase
 * becomes clip lists and pauses, and the length bound on templates and phrases. Each test runs a
 * table of inputs through one call and compares the result.
 */
#include "counter/announce_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(AnnounceRules, KusWordFollowsCzechPlural) {
  const struct {
    int count;
    const char *word;
  } cases[] = {{1, "kus"},  {2, "kusy"},  {4, "kusy"}, {0, "kusu"},
               {5, "kusu"}, {-1, "kusu"}, {21, "kusu"}};
  // 1 gives kus and 2 and 4 give kusy, while 0, -1, 5 and 21 all give kusu, so 21 is not read by
  // its last digit.
  for (const auto &c : cases)
    EXPECT_EQ(KusWord(c.count), QString::fromUtf8(c.word)) << c.count;
}

TEST(AnnounceRules, TemplateChoice) {
  // The fields in order are the kusPol flag, kusPolF, format and vydFormat.
  const PhraseTemplates t{true, "#ident#", "#ident# - - #pocet# $ks", "jizvydano - #ident# $ks"};
  PhraseTemplates noKusPol = t;
  noKusPol.kusPol = false;
  const struct {
    const PhraseTemplates *templates;
    int count, vyd;
    const char *expected;
  } cases[] = {
      {&t, 1, 0, "#ident#"},                        // per-piece template for one piece
      {&noKusPol, 1, 0, "#ident# - - #pocet# kus"}, // KusPol off
      {&t, 3, 0, "#ident# - - #pocet# kusy"},       // more pieces
      {&t, 0, 0, "#ident# - - #pocet# kusu"},       // zero pieces
      {&t, 1, 1, "jizvydano - #ident# kus"},        // handed out before overrides KusPol
      {&t, 7, 2, "jizvydano - #ident# kusu"},
  };
  // A nonzero vyd picks vydFormat first; otherwise kusPol with a count of 1 picks kusPolF, and
  // anything else picks format; $ks then becomes KusWord of the count.
  for (const auto &c : cases)
    EXPECT_EQ(ItemTemplate(*c.templates, c.count, c.vyd), QString::fromUtf8(c.expected))
        << c.count << "/" << c.vyd;
}

TEST(AnnounceRules, KsReplacementIsCaseSensitiveAndEveryOccurrence) {
  const PhraseTemplates t{false, "", "$ks $KS $ks", ""};
  // $KS is left as written while both $ks become kusy for a count of 2.
  EXPECT_EQ(ItemTemplate(t, 2, 0), "kusy $KS kusy");
}

TEST(AnnounceRules, DisplayLine) {
  const struct {
    const char *name;
    int vyd;
    const char *count;
    const char *line;
  } cases[] = {
      {"Polévka", 0, "1", "Polevka          1ks"},
      {"Polévka", 1, "1", "VYD Polevka      1ks"},
      {"Kuřecí řízek", 0, "12", "Kureci rizek    12ks"},
      {"Smažený sýr s hranolky", 0, "2", "Smazeny syr s hran 2ks"}, // longer line keeps its length
      {"Smažený sýr hranolky", 0, "2", "Smazeny syr hran 2ks"},
      {"", 0, "0", "                 0ks"},
  };
  // When the name fits, the line is 20 characters: the accent-free name, padded, then the count
  // and ks at the right end, with VYD and a blank first for handed-out items; for example, Kureci
  // rizek is 12 letters, plus 4 blanks, plus 12ks.
  for (const auto &c : cases)
    EXPECT_EQ(ItemDisplayLine(QString::fromUtf8(c.name), c.vyd, c.count), c.line) << c.name;
}

TEST(AnnounceRules, PhrasePlanWordsPausesAndVariants) {
  const PhraseStep pause{true, {}};
  // Each word becomes a list of clip idents tried in order, the _v variant first, while a lone -
  // becomes a pause step.
  auto clip = [](QStringList idents) { return PhraseStep{false, idents}; };
  // Inside a pass every word tries its variant first.
  EXPECT_EQ(PhrasePlan("polevka - - 2 kusy", true),
            (std::vector<PhraseStep>{clip({"polevka_v", "polevka"}), pause, pause,
                                     clip({"2_v", "2"}), clip({"kusy_v", "kusy"})}));
  // The very last word of a pass plays only the plain clip.
  EXPECT_EQ(PhrasePlan("polevka - - 2 kusy", false),
            (std::vector<PhraseStep>{clip({"polevka_v", "polevka"}), pause, pause,
                                     clip({"2_v", "2"}), clip({"kusy"})}));
  // Two adjacent blanks give an empty word, which is silent; a trailing blank adds nothing.
  EXPECT_EQ(PhrasePlan("a  b ", false), (std::vector<PhraseStep>{clip({"a_v", "a"}), clip({"b"})}));
  EXPECT_EQ(PhrasePlan("a \t ", false), (std::vector<PhraseStep>{clip({"a_v", "a"})}));
  // Words are trimmed of control characters; "-" must be exact to be a pause.
  EXPECT_EQ(PhrasePlan("\tx\r --", false),
            (std::vector<PhraseStep>{clip({"x_v", "x"}), clip({"--"})}));
  // Empty text gives no steps.
  EXPECT_TRUE(PhrasePlan("", false).empty());
}

TEST(AnnounceRules, TemplatesBeyondTheirBoundFallBackToTheDefaults) {
  // atBound is exactly kMaxPhraseLength characters, 7 for #ident# plus padding; beyond is one
  // character longer.
  const QString atBound = "#ident#" + QString(kMaxPhraseLength - 7, ' ');
  const QString beyond = atBound + ' ';
  const PhraseTemplates defaults = DefaultTemplates();
  const struct {
    const char *name;
    PhraseTemplates given, expected;
    QStringList refused;
  } cases[] = {
      {"all within", {true, "#ident#", "x", "y"}, {true, "#ident#", "x", "y"}, {}},
      {"at the bound exactly",
       {false, atBound, atBound, atBound},
       {false, atBound, atBound, atBound},
       {}},
      {"Format beyond", {false, "a", beyond, "b"}, {false, "a", defaults.format, "b"}, {"Format"}},
      {"every one beyond",
       {true, beyond, beyond, beyond},
       {true, defaults.kusPolF, defaults.format, defaults.vydFormat},
       {"KusPolF", "Format", "VydFormat"}},
  };
  for (const auto &c : cases) {
    QStringList refused;
    // Each refused text is replaced by the matching default and its name is listed, in the order
    // KusPolF, Format, VydFormat; the kusPol flag passes through unchanged.
    const PhraseTemplates got = BoundedTemplates(c.given, refused);
    EXPECT_EQ(got.kusPol, c.expected.kusPol) << c.name;
    EXPECT_EQ(got.kusPolF, c.expected.kusPolF) << c.name;
    EXPECT_EQ(got.format, c.expected.format) << c.name;
    EXPECT_EQ(got.vydFormat, c.expected.vydFormat) << c.name;
    EXPECT_EQ(refused, c.refused) << c.name;
  }
}

TEST(AnnounceRules, PhrasesBeyondTheBoundAreCutBetweenWords) {
  const QString word = "slovo ";
  // Six-character words, enough of them to pass the bound by about two words.
  const QString words = word.repeated(kMaxPhraseLength / word.size() + 2); // beyond the bound
  const QString blankless(kMaxPhraseLength + 1, 'x');
  const struct {
    const char *name;
    QString phrase, expected;
  } cases[] = {
      {"short", "gulas - 1 kus", "gulas - 1 kus"},
      {"at the bound", blankless.left(kMaxPhraseLength), blankless.left(kMaxPhraseLength)},
      {"words beyond: cut at the last blank within", words,
       words.left(words.lastIndexOf(' ', kMaxPhraseLength))},
      {"no blank at all: cut at the bound", blankless, blankless.left(kMaxPhraseLength)},
  };
  for (const auto &c : cases) {
    // Every result stays within the bound and never ends with a blank; text at the bound is kept
    // whole.
    const QString got = BoundedPhrase(c.phrase);
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_LE(got.size(), kMaxPhraseLength) << c.name;
    EXPECT_FALSE(got.endsWith(' ')) << c.name;
  }
}

} // namespace
