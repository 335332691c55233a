#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>

// Speech synthesised for words that have no clip, kept in memory for the day: a word missing
// from many phrases is synthesised once, and the next day (when clips may have been recorded
// meanwhile) starts afresh.
class SpokenWords {
public:
  // 16-bit mono PCM of the text at the rate.
  using Synthesiser = std::function<QByteArray(const QString &text, uint32_t rate)>;

  SpokenWords();
  SpokenWords(Synthesiser synthesise, std::function<QDate()> today);

  // The system's synthesiser, in Czech: the one the default constructor uses.
  static QByteArray SystemSynthesiser(const QString &text, uint32_t rate);

  // The word's speech at the rate, synthesised at its first use today.
  QByteArray Pcm(const QString &word, uint32_t rate);

private:
  Synthesiser synthesise_;
  std::function<QDate()> today_;
  QDate day_;
  QHash<QString, QByteArray> speech_; // by rate and word
};
