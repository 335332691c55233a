#pragma once

#include "audio/au_output.h"
#include "audio/playback_ring.h"

#include <QStringList>
#include <vector>

// The output that plays PCM on a sound device: it keeps the device's ring topped up by polling,
// recovers from underruns and, when the input ends, lets one buffer's play time drain.
class TDXAudioOut : public TAuOutput {
public:
  explicit TDXAudioOut(QObject *owner = nullptr);
  ~TDXAudioOut() override;

  // Position in the device list; 0 is the system's default device.
  int32_t DeviceNumber() const { return FDeviceNumber; }
  void SetDeviceNumber(int32_t number) { FDeviceNumber = number; }
  // Milliseconds of sound in the ring; when not 0 it decides FramesInBuffer and PollingInterval.
  uint32_t Latency() const { return FLatency; }
  void SetLatency(uint32_t ms) { FLatency = ms; }
  bool PrefetchData() const { return FPrefetchData; }
  void SetPrefetchData(bool on) { FPrefetchData = on; }
  uint32_t PollingInterval() const { return FPollingInterval; }
  void SetPollingInterval(uint32_t ms) { FPollingInterval = ms; }
  uint32_t FramesInBuffer() const { return FFramesInBuffer; }
  void SetFramesInBuffer(uint32_t frames);
  // Plays faster (above 1) or slower, with the pitch.
  float SpeedFactor() const { return FSpeedFactor; }
  void SetSpeedFactor(float factor) { FSpeedFactor = factor; }

  // Joins clips without a gap: the end of the input is noticed as soon as a read comes up
  // short, no silence is written after it, and only what the device still holds is waited
  // for. Off, the whole ring's play time is drained with silence after the input ends.
  bool Gapless() const { return FGapless; }
  void SetGapless(bool on) { FGapless = on; }

  int DeviceCount() const { return int(FDevices.size()); }
  QString DeviceName(int number) const { return FDevices.value(number); }
  uint32_t Underruns() const { return FUnderruns; }
  // The device rate of the last run (the input's rate times SpeedFactor).
  uint32_t DeviceRate() const { return FRate; }

  // Plays through other devices than the system's (a scripted device in tests).
  void UseDevices(PlaybackDeviceFactory factory, const QStringList &devices);

  TAuNotifyEvent OnUnderrun;

protected:
  void BeginOutput() override;
  bool OutputStep(bool Abort) override;
  void EndOutput() override;

private:
  // Sleeps polling until the ring has room; false when the device stalled.
  bool WaitForSpace(uint32_t &free);
  void Drain();
  // Waits until the device has played what it holds, then stops it.
  void DrainQueued();

  int32_t FDeviceNumber = 0;
  uint32_t FLatency = 100;
  bool FPrefetchData = true;
  uint32_t FPollingInterval = 100;
  uint32_t FFramesInBuffer = 24576;
  float FSpeedFactor = 1.0f;
  bool FGapless = false;

  QStringList FDevices;
  PlaybackDeviceFactory FFactory;

  uint32_t FChannels = 0;
  uint32_t FRate = 0;
  uint32_t FBits = 0;
  uint32_t FBufferBytes = 0;
  std::vector<uint8_t> FStaging;
  uint8_t FFillByte = 0;
  bool FPriming = false;
  bool FInputEnded = false;
  uint32_t FUnderruns = 0;
  uint32_t FLastUnderruns = 0;
  bool FReleased = true;
  TPlaybackRing FRing;
};
