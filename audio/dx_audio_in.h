#pragma once

#include "audio/au_input.h"
#include "audio/event_handler.h"
#include "audio/sound_device.h"

#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

using TOverrunEvent = TAuNotifyEvent;

// The capture source: PCM from a capture device, in the format asked of it, until it is closed
// or SamplesToRead frames have been delivered. Reads wait for the device in short polls.
class TDXAudioIn : public TAuInput {
public:
  explicit TDXAudioIn(QObject *owner = nullptr);
  ~TDXAudioIn() override;

  uint32_t InBitsPerSample() override { return FBits; }
  uint32_t InChannels() override { return FChannels; }
  uint32_t InSampleRate() override { return FRate; }
  void SetInBitsPerSample(uint32_t bits) { FBits = bits; }
  void SetInChannels(uint32_t channels) { FChannels = channels; }
  void SetInSampleRate(uint32_t rate) { FRate = rate; }

  // Milliseconds of sound in the ring, at least 500; when not 0 it decides FramesInBuffer and
  // PollingInterval.
  uint32_t Latency() const { return FLatency; }
  void SetLatency(uint32_t ms) { FLatency = ms; }
  // Frames to capture; -1 for no limit.
  int64_t SamplesToRead() const { return FSamplesToRead; }
  void SetSamplesToRead(int64_t frames) { FSamplesToRead = frames; }
  // Seconds to capture; -1 for no limit. Sets SamplesToRead.
  int32_t RecTime() const { return FRecTime; }
  void SetRecTime(int32_t seconds);
  // Position in the device list; 0 is the system's default device.
  int32_t DeviceNumber() const { return FDeviceNumber; }
  void SetDeviceNumber(int32_t number) { FDeviceNumber = number; }
  bool EchoRecording() const { return FEchoRecording; }
  void SetEchoRecording(bool on) { FEchoRecording = on; }
  // Frames in the ring (after Open: what the device gave); never less than 500 ms of sound.
  uint32_t FramesInBuffer() const { return FFramesInBuffer; }
  void SetFramesInBuffer(uint32_t frames);
  uint32_t PollingInterval() const { return FPollingInterval; }
  void SetPollingInterval(uint32_t ms) { FPollingInterval = ms; }

  int DeviceCount() const { return int(FDevices.size()); }
  QString DeviceName(int number) const { return FDevices.value(number); }
  // Times the device's ring overflowed and captured sound was lost, since the last Open: read
  // it when the recording stops. Each is logged as it happens.
  uint32_t Overruns() const { return FOverruns; }

  // Captures from other devices than the system's (a scripted device in tests).
  void UseDevices(CaptureDeviceFactory factory, const QStringList &devices);

  // Called in the reading thread when the device's ring overflowed and captured sound was lost.
  TOverrunEvent OnOverrun;

  // A read waiting for the device returns the end at once, until the next Open.
  void Interrupt() override;

protected:
  void DoOpen() override;
  void DoClose() override;
  void DoRead(uint8_t *&buffer, uint32_t &bytes) override;

private:
  void OpenDevice();
  void CloseDevice();
  // Waits for captured frames and fills the chunk buffer with them; leaves it empty when
  // interrupted.
  void FillChunk();
  // Sleeps one poll; false when interrupted.
  bool WaitPoll(uint32_t ms);
  // Counts, logs and reports an overrun, and lets the device capture again.
  void RecoverFromOverrun(long error);
  QString CaptureError(long code) const;

  uint32_t FLatency = 500;
  int64_t FSamplesToRead = -1;
  int32_t FDeviceNumber = 0;
  uint32_t FBits = 8;
  uint32_t FChannels = 1;
  uint32_t FRate = 8000;
  int32_t FRecTime = -1;
  bool FEchoRecording = false;
  uint32_t FFramesInBuffer = 24576;
  uint32_t FPollingInterval = 100;

  QStringList FDevices;
  CaptureDeviceFactory FFactory;
  std::unique_ptr<CaptureDevice> FDevice;
  int32_t FDeviceOpenCount = 0;
  uint32_t FCaptureBytes = 0;
  std::vector<uint8_t> FChunk;
  uint32_t FOverruns = 0;
  std::atomic<bool> FInterrupted{false};
};
