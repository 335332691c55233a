/*
 * Turns text into 16-bit mono PCM with espeak-ng in synchronous mode. The library hands each piece
 * of sound to CollectSamples, which appends it to the vector passed as user data. The result is
 * then resampled by linear interpolation to the asked rate. A mutex serialises calls, since the
 * library's setup and callback are process-wide.
 */
#include "audio/speech_synth.h"

#include "audio/au_exception.h"

#include <espeak-ng/speak_lib.h>

#include <cmath>
#include <mutex>

namespace {

std::mutex SynthLock;
int SynthRate = 0; // the library's own rate once it is set up

int CollectSamples(short *samples, int count, espeak_EVENT *events) {
  // Appends only when there are samples and an event carrying the target vector.
  if (samples && count > 0 && events)
    static_cast<std::vector<int16_t> *>(events->user_data)
        ->insert(static_cast<std::vector<int16_t> *>(events->user_data)->end(), samples,
                 samples + count);
  return 0; // go on
}

void SetUp() {
  // Set up once; a failed setup leaves SynthRate at 0, so the next call tries again.
  if (SynthRate > 0)
    return;
  const int rate =
      espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0)
    throw EAuException(QStringLiteral("Speech synthesis is not available"));
  espeak_SetSynthCallback(CollectSamples);
  if (espeak_SetVoiceByName("cs") != EE_OK)
    throw EAuException(QStringLiteral("Speech synthesis has no Czech voice"));
  SynthRate = rate;
}

// Linear interpolation is enough for speech going up from the synthesiser's 22 kHz.
std::vector<int16_t> Resample(const std::vector<int16_t> &in, uint32_t from, uint32_t to) {
  if (from == to || in.empty())
    return in;
  // Output count scales with the rate ratio: 22050 samples going from 22050 to 44100 Hz give
  // 44100.
  const size_t outCount = size_t(uint64_t(in.size()) * to / from);
  std::vector<int16_t> out(outCount);
  for (size_t i = 0; i < outCount; ++i) {
    // Output i sits at i x from / to in the input: from 22050 to 44100, i = 3 gives 1.5, halfway
    // between in[1] and in[2]; past the end the last sample repeats.
    const double at = double(i) * from / to;
    const size_t k = size_t(at);
    const double frac = at - double(k);
    const double a = in[k], b = k + 1 < in.size() ? in[k + 1] : in[k];
    out[i] = int16_t(std::lround(a + (b - a) * frac));
  }
  return out;
}

} // namespace

std::vector<int16_t> SynthesiseSpeech(const QString &text, uint32_t rate) {
  std::lock_guard<std::mutex> lock(SynthLock);
  SetUp();
  std::vector<int16_t> samples;
  const QByteArray utf8 = text.toUtf8();
  // The length includes the terminating zero, and the vector's address becomes each event's user
  // data.
  const espeak_ERROR err = espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER,
                                        0, espeakCHARS_UTF8, nullptr, &samples);
  if (err != EE_OK)
    throw EAuException(QStringLiteral("Speech synthesis failed"));
  // A rate of 0 keeps the library's own rate.
  return Resample(samples, uint32_t(SynthRate), rate ? rate : uint32_t(SynthRate));
}
