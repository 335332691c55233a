/*
 * Measures the EBU R128 loudness of 16-bit PCM with libebur128 and turns it into a capped gain.
 * TLoudnessMeter wraps one integrated-mode meter and counts the frames fed, so Lufs can pick
 * global loudness or a window that spans a short clip. MeasureLoudness opens an input, gathers
 * every byte it delivers, feeds them in one Add and resets the input on the way out. GainTowards
 * maps a measured loudness onto a dB gain.
 */
#include "audio/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
// Below this the gating of EBU R128 calls a clip silent anyway.
constexpr double GatedLufs = -70.0;
// Caps GainTowards: from -60 LUFS towards -16 the 44 dB asked for is held to 24.
constexpr double MaxBoostDb = 24.0;
} // namespace

struct TLoudnessMeter::State {
  ebur128_state *meter = nullptr;
};

TLoudnessMeter::TLoudnessMeter(uint32_t channels, uint32_t rate) : FState(new State), FRate(rate) {
  FState->meter = ebur128_init(channels, rate, EBUR128_MODE_I);
  if (!FState->meter) {
    delete FState;
    throw EAuException(QStringLiteral("Loudness measurement cannot take this format"));
  }
}

TLoudnessMeter::~TLoudnessMeter() {
  ebur128_destroy(&FState->meter);
  delete FState;
}

void TLoudnessMeter::Add(const int16_t *frames, size_t count) {
  if (count == 0)
    return;
  ebur128_add_frames_short(FState->meter, frames, count);
  FFrames += count;
}

double TLoudnessMeter::Lufs() const {
  double lufs = -HUGE_VAL;
  // E.g. 9600 frames at 48000 Hz give 200 ms, so the loudness comes from a 200 ms window.
  const uint64_t ms = FRate ? FFrames * 1000 / FRate : 0;
  // The momentary window (400 ms) is always kept, so a shorter clip fits in it whole.
  if (ms >= 400)
    ebur128_loudness_global(FState->meter, &lufs);
  else if (ms > 0)
    ebur128_loudness_window(FState->meter, static_cast<unsigned long>(ms), &lufs);
  return std::isfinite(lufs) && lufs >= GatedLufs ? lufs : SilentLufs;
}

double MeasureLoudness(TAuInput &input) {
  input.Open();
  // Resets the input on every exit, including the throw below and any throw while reading.
  struct Closer {
    TAuInput &input;
    ~Closer() { input.Reset(); }
  } closer{input};
  const uint32_t channels = input.InChannels(), rate = input.InSampleRate();
  if (input.InBitsPerSample() != 16 || channels == 0 || rate == 0)
    throw EAuException(QStringLiteral("Loudness is measured on 16-bit sound only"));
  TLoudnessMeter meter(channels, rate);
  // Pieces need not end on a whole sample: gather the bytes first.
  std::vector<uint8_t> bytesRead;
  ForEachPiece(input, 65536, [&](const uint8_t *piece, uint32_t bytes) {
    bytesRead.insert(bytesRead.end(), piece, piece + bytes);
  });
  std::vector<int16_t> samples(bytesRead.size() / 2);
  std::memcpy(samples.data(), bytesRead.data(), samples.size() * 2);
  meter.Add(samples.data(), samples.size() / channels);
  return meter.Lufs();
}

double GainTowards(double lufs, double targetLufs) {
  if (lufs < GatedLufs)
    return 0;
  return std::min(targetLufs - lufs, MaxBoostDb);
}
