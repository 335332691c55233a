#pragma once

#include "audio/au_input.h"
#include "audio/event_handler.h"

#include <atomic>
#include <vector>

using TGenericEvent = TAuNotifyEvent;

// The level and silence stage in front of the recording file: it measures the loudness of every
// fifth of a second, reduces silences longer than MinSilenceInterval to one frame per fifth of a
// second, and smooths the 16-bit signal with a running mean of 8 samples. Its decisions look one
// block ahead: what it delivers is the block before the one last measured.
class TGainProcessor : public TAuConverter {
public:
  explicit TGainProcessor(QObject *owner = nullptr);
  ~TGainProcessor() override;

  bool SkipSilenceEnabled() const { return FSkipSilenceEnabled; }
  void SetSkipSilenceEnabled(bool on) { FSkipSilenceEnabled = on; }
  // Seconds of requested audio under the threshold before skipping begins.
  uint16_t MinSilenceInterval() const { return FMinSilenceInterval; }
  void SetMinSilenceInterval(uint16_t seconds) { FMinSilenceInterval = seconds; }
  // A block is silent when its Level is below this.
  uint16_t SilenceThreshold() const { return FSilenceThreshold; }
  void SetSilenceThreshold(uint16_t level) { FSilenceThreshold = level; }

  // The loudness of the newest block: 32 minus its ReplayGain title gain in dB.
  float Level() const { return FLevel; }
  // 0 sound, 1 silence being timed, 2 skipping. Any thread may ask.
  uint8_t SilenceState() const { return FSilenceState; }
  bool Skipping() const { return FSilenceState == 2; }
  // The input level of the newest piece taken from the capture (several per block, as the
  // capture hands them out), in dB of full scale: the highest sample and the RMS over all
  // channels; SilentDb when there is nothing. Any thread may ask while the stage runs.
  float PeakDb() const { return FPeakDb; }
  float RmsDb() const { return FRmsDb; }
  static constexpr float SilentDb = -100.0f;
  // How many times the level was measured since the stage was opened.
  uint32_t LevelUpdates() const { return FLevelUpdates; }

  // Called in the reading thread when skipping begins or ends.
  TGenericEvent OnStateChanged;

protected:
  void DoOpen() override;
  void DoClose() override;
  void DoRead(uint8_t *&buffer, uint32_t &bytes) override;

private:
  void Refill();
  void Smooth(uint8_t *data, uint32_t bytes);
  void MeasureInputLevel(const uint8_t *piece, uint32_t bytes);
  void Release();

  bool FSkipSilenceEnabled = false;
  uint16_t FMinSilenceInterval = 1;
  uint16_t FSilenceThreshold = 5;

  uint16_t FSampleBytes = 0;
  uint32_t FBlockBytes = 0;
  uint32_t FBlockFrames = 0;
  uint32_t FRate = 0;
  uint32_t FChannels = 0;
  std::vector<uint8_t> FOutBlock, FInBlock;
  std::vector<float> FFloats;
  std::vector<double> FChannelA, FChannelB;
  uint32_t FReadOffset = 0;
  bool FSourceEnded = false;
  std::atomic<uint8_t> FSilenceState{0};
  std::atomic<float> FPeakDb{SilentDb};
  std::atomic<float> FRmsDb{SilentDb};
  std::atomic<uint32_t> FLevelUpdates{0};
  uint32_t FPendingBytes = 0; // a sample split between two pieces, measured with the second
  uint32_t FSilenceTime = 0;
  float FLevel = 0;
  int32_t FHistory[2][8] = {};
  int FHistoryPos = 0;
  int32_t FAcc[2] = {}; // sum of each channel's last 8 samples
};
