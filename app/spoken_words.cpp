/*
 * Turns words into PCM bytes through a synthesiser and caches them by rate and word. The cache is
 * cleared whenever today_ returns a different date. The default constructor uses the system speech
 * synthesis and the current date.
 */
#include "app/spoken_words.h"

#include "audio/speech_synth.h"

SpokenWords::SpokenWords() : SpokenWords(&SystemSynthesiser, &QDate::currentDate) {}

QByteArray SpokenWords::SystemSynthesiser(const QString &text, uint32_t rate) {
  const std::vector<int16_t> samples = SynthesiseSpeech(text, rate);
  // Copies the 16-bit samples as raw bytes in the machine's byte order: n samples give 2n bytes.
  return QByteArray(reinterpret_cast<const char *>(samples.data()),
                    qsizetype(samples.size() * sizeof(int16_t)));
}

SpokenWords::SpokenWords(Synthesiser synthesise, std::function<QDate()> today)
    : synthesise_(std::move(synthesise)), today_(std::move(today)) {}

QByteArray SpokenWords::Pcm(const QString &word, uint32_t rate) {
  const QDate today = today_();
  if (today != day_) {
    speech_.clear();
    day_ = today;
  }
  // Rate 16000 and the word "soup" give the key "16000 soup", so one word at two rates is cached
  // twice.
  const QString key = QString::number(rate) + QLatin1Char(' ') + word;
  auto it = speech_.find(key);
  if (it == speech_.end())
    it = speech_.insert(key, synthesise_(word, rate));
  return it.value();
}
