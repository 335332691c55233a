/*
 * Plays an input through a playback device whose ring is kept topped up by polling. BeginOutput
 * opens the input, adopts its format, sizes the ring from Latency and creates the device and ring.
 * OutputStep is then called repeatedly: its first call primes the whole ring and starts playback,
 * later calls refill freed space and restart on silence after an underrun, and once the input has
 * ended a call drains the ring and returns false. EndOutput frees the ring and closes the input.
 */
#include "audio/dx_audio_out.h"

#include "data/clock.h"
#include "data/format.h"

#include <cmath>

namespace {
// Polls of one step without room in the ring before the device counts as stalled.
constexpr int MaxPolls = 16;
// The drain waits in steps of this many milliseconds.
constexpr uint32_t DrainStep = 100;
} // namespace

TDXAudioOut::TDXAudioOut(QObject *owner)
    : TAuOutput(owner), FDevices(ListPlaybackDevices()), FFactory(CreateSystemPlaybackDevice) {}

TDXAudioOut::~TDXAudioOut() { ShutdownWorker(); }

void TDXAudioOut::SetFramesInBuffer(uint32_t frames) {
  // The size is fixed for a run; a value set while running is ignored.
  if (!FRunning)
    FFramesInBuffer = frames;
}

void TDXAudioOut::UseDevices(PlaybackDeviceFactory factory, const QStringList &devices) {
  FFactory = std::move(factory);
  FDevices = devices;
}

void TDXAudioOut::BeginOutput() {
  // Cleared before anything can throw, so EndOutput after a failed start still releases the ring.
  FReleased = false;
  if (FDeviceNumber < 0 || FDeviceNumber >= FDevices.size())
    throw EAuException(QStringLiteral("Invalid device number"));
  TAuInput *input = Input();
  if (!input)
    throw EAuException(QStringLiteral("Input is not assigned"));
  input->Open();
  FChannels = input->InChannels();
  FRate = input->InSampleRate();
  if (FSpeedFactor != 1.0f)
    FRate = uint32_t(std::lround(double(FRate) * FSpeedFactor));
  FBits = input->InBitsPerSample();

  // A Latency of at least 10 ms overrides the frame count and the poll interval: 100 ms at 44100
  // Hz gives 4410 frames, polled every 33 ms.
  if (FLatency != 0) {
    FLatency = std::max<uint32_t>(FLatency, 10);
    FFramesInBuffer = FLatency * FRate / 1000;
    FPollingInterval = FLatency / 3;
  }

  std::unique_ptr<PlaybackDevice> device = FFactory();
  if (!device)
    throw EAuException(QStringLiteral("Failed to open the playback device"));
  if (const int err = device->Create(FDevices.at(FDeviceNumber)); err < 0)
    throw EAuException(QStringLiteral("Failed to open the playback device: ") +
                       device->ErrorText(err));

  uint32_t frames = FFramesInBuffer;
  const int err = FRing.CreatePlayback(std::move(device), {FBits, FChannels, FRate}, frames);
  if (err < 0)
    throw EAuException(QStringLiteral("Failed to set up the playback buffer: ") +
                       FRing.ErrorText(err));
  FBufferBytes = FRing.BufferBytes();
  FStaging.assign(FBufferBytes, 0);
  // Silence is the unsigned midpoint 128 for 8-bit samples and 0 for wider signed ones.
  FFillByte = FBits == 8 ? 128 : 0;

  FPriming = true;
  FInputEnded = false;
  FLastUnderruns = 0;
  FUnderruns = 0;
}

bool TDXAudioOut::WaitForSpace(uint32_t &free) {
  // Free space is rounded down to whole frames: 1023 free bytes of 16-bit stereo (4-byte frames)
  // give 1020. With 16 polls of 33 ms, about 528 ms without room counts as a stall.
  const uint32_t frameBytes = FChannels * FBits / 8;
  for (int poll = 0; poll < MaxPolls; ++poll) {
    Sleep(FPollingInterval);
    free = FRing.FreeSpace() / frameBytes * frameBytes;
    if (free > 0)
      return true;
  }
  return false;
}

void TDXAudioOut::Drain() {
  // The whole ring is played out: 17640 bytes of 16-bit stereo at 44100 Hz (176400 bytes per
  // second) take 100 ms. Silence is written every step so no old data plays meanwhile, and the
  // do-loop waits at least one step even when playMs is 0.
  const uint32_t bytesPerSecond = FBits / 8 * FChannels * FRate;
  const uint32_t playMs =
      bytesPerSecond ? uint32_t(uint64_t(FBufferBytes) * 1000 / bytesPerSecond) : 0;
  const uint32_t start = GetTickCount();
  do {
    Sleep(DrainStep);
    FRing.FillSilence(FFillByte);
  } while (GetTickCount() - start < playMs);
  FRing.StopPlayback();
}

void TDXAudioOut::DrainQueued() {
  const uint32_t bytesPerSecond = FBits / 8 * FChannels * FRate;
  // Bounded by count, not by the clock: a device that stops moving cannot hold the caller.
  const uint32_t maxWaits =
      (bytesPerSecond ? uint32_t(uint64_t(FBufferBytes) * 1000 / bytesPerSecond) : 0) * 2 + 10;
  for (uint32_t wait = 0; wait < maxWaits; ++wait) {
    const uint32_t queued = FRing.QueuedBytes();
    if (queued == 0 || bytesPerSecond == 0)
      break;
    // Half of what is left each time, so the stop comes within a millisecond of the end.
    Sleep(std::max<uint32_t>(1, uint32_t(uint64_t(queued) * 1000 / bytesPerSecond / 2)));
  }
  FRing.StopPlayback();
}

bool TDXAudioOut::OutputStep(bool Abort) {
  if (!FRunning)
    return true;
  if (!FOutputEnabled)
    return false;
  TAuInput *input = Input();
  // Priming runs on the first step of a run, even one that aborts, so the ring never starts empty.
  if (FPriming) {
    const uint32_t n = ReadFull(input, FStaging.data(), FBufferBytes, FInputEnded);
    FRing.WriteBytes(FStaging.data(), n);
    // A clip shorter than the ring is followed by silence, never by stale data.
    if (FInputEnded && !FGapless)
      FRing.FillSilence(FFillByte);
    FRing.PlayFromStart();
    FPriming = false;
  }
  if (Abort) {
    FRing.StopPlayback();
    FOutputEnabled = false;
    return false;
  }
  if (FInputEnded) {
    FOutputEnabled = false;
    if (FGapless)
      DrainQueued();
    else
      Drain();
    return false;
  }

  uint32_t free = 0;
  if (!WaitForSpace(free)) {
    // Raised rather than ending quietly, so a caller of RunBlocking learns of it too.
    SetErrorText(QStringLiteral("Audio output error"));
    throw EAuException(QStringLiteral("Audio output error"));
  }

  const uint32_t wanted = std::min(free, FBufferBytes);
  // With prefetch, the input hands out its own buffer in one read and only an empty read ends it;
  // otherwise ReadFull fills the staging buffer, and in gapless mode a short read already counts
  // as the end.
  if (FPrefetchData) {
    uint8_t *buffer = nullptr;
    uint32_t n = wanted;
    input->Read(buffer, n);
    FInputEnded = n == 0;
    FRing.WriteBytes(buffer, n);
  } else {
    bool ended = false;
    const uint32_t n = ReadFull(input, FStaging.data(), wanted, ended);
    FInputEnded = n == 0 || (FGapless && ended);
    FRing.WriteBytes(FStaging.data(), n);
  }
  if (FInputEnded && !FGapless)
    FRing.FillSilence(FFillByte);

  // A changed underrun count stops the device, puts silence in the ring, passes OnUnderrun to
  // PostCall and resumes; FUnderruns keeps the device's total.
  if (FRing.Underruns() != FLastUnderruns) {
    FUnderruns = FLastUnderruns = FRing.Underruns();
    FRing.StopPlayback();
    FRing.FillSilence(FFillByte);
    PostCall(OnUnderrun);
    FRing.ResumePlayback();
  }
  return true;
}

void TDXAudioOut::EndOutput() {
  // Only the first call after BeginOutput frees the ring; the input is closed every time.
  if (!FReleased) {
    FRing.ReleaseRing();
    FStaging.clear();
    FStaging.shrink_to_fit();
  }
  if (TAuInput *input = Input())
    input->Close();
  FReleased = true;
}
