/*
 * Checks that SpokenWords returns the synthesiser's bytes for a word at a given rate, calling the
 * injected synthesiser again only for a new word, a new rate or a new day, and that the default
 * synthesiser yields Czech speech whose size follows the rate asked for.
 */
#include "app/spoken_words.h"

#include <gtest/gtest.h>

TEST(SpokenWords, AWordIsSynthesisedOncePerDayAndRate) {
  QStringList synthesised;
  QDate today(2026, 12, 13);
  SpokenWords words(
      [&](const QString &text, uint32_t rate) {
        synthesised << QStringLiteral("%1@%2").arg(text).arg(rate);
        // The fake returns the word's own UTF-8 bytes, so each step can compare Pcm's result with
        // the word itself.
        return text.toUtf8();
      },
      [&] { return today; });
  struct Step {
    const char *word;
    uint32_t rate;
    int dayShift;
    QStringList synthesisedAfter;
  };
  // A repeat of word and rate on the same day adds nothing; another rate, or the next day,
  // synthesises again.
  const Step steps[] = {
      {"polevka", 44100, 0, {"polevka@44100"}},
      {"polevka", 44100, 0, {"polevka@44100"}}, // kept
      {"knedlik", 44100, 0, {"polevka@44100", "knedlik@44100"}},
      {"polevka", 22050, 0, {"polevka@44100", "knedlik@44100", "polevka@22050"}},
      {"polevka", 44100, 1, {"polevka@44100", "knedlik@44100", "polevka@22050", "polevka@44100"}},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.word);
    today = today.addDays(s.dayShift);
    EXPECT_EQ(words.Pcm(QString::fromUtf8(s.word), s.rate), QByteArray(s.word));
    EXPECT_EQ(synthesised, s.synthesisedAfter);
  }
}

TEST(SpokenWords, CzechSpeechComesFromTheSynthesiserAtTheRateAskedFor) {
  SpokenWords words;
  const QByteArray at44 = words.Pcm(QStringLiteral("polévka"), 44100);
  const QByteArray at22 = words.Pcm(QStringLiteral("polévka"), 22050);
  // Roughly half a second of speech, twice the samples at twice the rate.
  EXPECT_GT(at44.size(), 44100 * 2 / 4);
  // Taking two bytes a sample, 44100 * 2 / 4 = 22050 bytes is a quarter second and 44100 * 2 * 2 =
  // 176400 bytes two seconds.
  EXPECT_LT(at44.size(), 44100 * 2 * 2);
  EXPECT_NEAR(double(at44.size()) / at22.size(), 2.0, 0.01);
}
