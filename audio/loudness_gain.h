#pragma once

#include "audio/au_input.h"

#include <vector>

// A converter that changes the level of 16-bit PCM by a gain in dB, with a peak limiter behind
// it so that no sample goes above the ceiling: a loud peak is pulled down at once and the
// limiter lets go over a few tens of milliseconds. At 0 dB the sound passes untouched.
class TLoudnessGain : public TAuConverter {
public:
  explicit TLoudnessGain(QObject *owner = nullptr);

  double GainDb() const { return FGainDb; }
  // Takes effect at the next Open.
  void SetGainDb(double db) { FGainDb = db; }
  // The limiter's ceiling, in dB below full scale.
  static constexpr double CeilingDb = -1.0;

protected:
  void DoOpen() override;
  void DoClose() override;
  void DoRead(uint8_t *&buffer, uint32_t &bytes) override;

private:
  void Process(const uint8_t *source, uint32_t bytes);

  double FGainDb = 0;
  double FFactor = 1;
  double FCeiling = 0;
  double FRelease = 0;  // per frame
  double FEnvelope = 0; // the limiter's peak follower
  uint32_t FChannels = 0;
  bool FActive = false;      // a gain to apply (16-bit input, not 0 dB)
  std::vector<uint8_t> FOut; // processed frames not yet handed out, from FOutPos
  size_t FOutPos = 0;
  std::vector<uint8_t> FCarry; // the start of a frame that the input split
};
