#pragma once

#include "audio/au_input.h"

#include <cstdint>

// EBU R128 loudness of 16-bit PCM, fed in pieces.
class TLoudnessMeter {
public:
  TLoudnessMeter(uint32_t channels, uint32_t rate);
  ~TLoudnessMeter();
  TLoudnessMeter(const TLoudnessMeter &) = delete;
  TLoudnessMeter &operator=(const TLoudnessMeter &) = delete;

  void Add(const int16_t *frames, size_t count);
  // Integrated loudness in LUFS; a clip shorter than the 400 ms gating block is measured over
  // its whole length. SilentLufs for silence (or nothing fed).
  double Lufs() const;

private:
  struct State;
  State *FState;
  uint64_t FFrames = 0;
  uint32_t FRate;
};

// The loudness given to silence, far below anything EBU R128's gating lets count as sound.
constexpr double SilentLufs = -100.0;

// Opens the input, measures all it delivers and closes it. The input must deliver 16-bit PCM;
// EAuException otherwise.
double MeasureLoudness(TAuInput &input);

// The gain in dB that brings a clip of `lufs` to `targetLufs`: none for silence, and a boost
// kept within a limit so the noise floor of a near-silent clip is not raised into a hiss.
double GainTowards(double lufs, double targetLufs);
