#include "audio/loudness_gain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// How long the limiter takes to let go of a peak.
constexpr double ReleaseSeconds = 0.05;
} // namespace

TLoudnessGain::TLoudnessGain(QObject *owner) : TAuConverter(owner) {}

void TLoudnessGain::DoOpen() {
  if (!FInput)
    throw EAuException(QStringLiteral("Input is not assigned"));
  FInput->Open();
  FInUse = true;
  FChannels = FInput->InChannels();
  const uint32_t rate = FInput->InSampleRate();
  FActive = FGainDb != 0 && FInput->InBitsPerSample() == 16 && FChannels > 0 && rate > 0;
  FFactor = std::pow(10.0, FGainDb / 20.0);
  FCeiling = 32767.0 * std::pow(10.0, CeilingDb / 20.0);
  FRelease = rate ? std::exp(-1.0 / (ReleaseSeconds * rate)) : 0;
  FEnvelope = 0;
  FCarry.clear();
  FOut.clear();
  FOutPos = 0;
  FTotalBytes = FInput->TotalBytes();
  FBytesDelivered = 0;
}

void TLoudnessGain::DoClose() {
  if (FInput && FInUse)
    FInput->Reset();
  FOut = {};
  FCarry = {};
  FInUse = false;
}

void TLoudnessGain::DoRead(uint8_t *&buffer, uint32_t &bytes) {
  if (!FActive) {
    FInput->Read(buffer, bytes);
    return;
  }
  // Frames the input split are completed by its next piece; what is processed waits in FOut.
  while (FOutPos >= FOut.size()) {
    uint8_t *in = nullptr;
    uint32_t n = bytes;
    FInput->Read(in, n);
    if (n == 0) {
      buffer = nullptr;
      bytes = 0;
      return;
    }
    Process(in, n);
  }
  bytes = std::min<uint32_t>(bytes, uint32_t(FOut.size() - FOutPos));
  buffer = FOut.data() + FOutPos;
  FOutPos += bytes;
}

void TLoudnessGain::Process(const uint8_t *source, uint32_t bytes) {
  const uint32_t frameBytes = FChannels * 2;
  std::vector<uint8_t> in(FCarry);
  in.insert(in.end(), source, source + bytes);
  const size_t frames = in.size() / frameBytes;
  FCarry.assign(in.begin() + long(frames * frameBytes), in.end());
  FOut.resize(frames * frameBytes);
  FOutPos = 0;
  std::vector<double> frame(FChannels);
  for (size_t f = 0; f < frames; ++f) {
    double peak = 0;
    for (uint32_t c = 0; c < FChannels; ++c) {
      int16_t s;
      std::memcpy(&s, in.data() + (f * FChannels + c) * 2, 2);
      frame[c] = s * FFactor;
      peak = std::max(peak, std::abs(frame[c]));
    }
    // The follower never lies below this frame's peak, so the reduced frame stays under the
    // ceiling; all channels get the same reduction and keep their balance.
    FEnvelope = std::max(peak, FEnvelope * FRelease);
    const double reduce = FEnvelope > FCeiling ? FCeiling / FEnvelope : 1.0;
    for (uint32_t c = 0; c < FChannels; ++c) {
      const auto out = int16_t(std::clamp(std::lround(frame[c] * reduce), -32768L, 32767L));
      std::memcpy(FOut.data() + (f * FChannels + c) * 2, &out, 2);
    }
  }
}
