#include "audio/dx_audio_in.h"

#include "data/clock.h"

#include <algorithm>
#include <cstring>

namespace {
// A device that delivers nothing for this long counts as failed, so a read never waits forever.
constexpr uint32_t StallMs = 2000;
// How often a wait for the device looks for an Interrupt.
constexpr uint32_t InterruptCheckMs = 5;
// A ring shorter than this overflows whenever the reading thread is held up (a busy machine,
// a slow disk under the MP3 writer), and the sound is lost.
constexpr uint32_t MinBufferMs = 500;
// Polls stay short whatever the ring holds, so the level and the pipeline follow the voice.
constexpr uint32_t MaxPollingMs = 35;
} // namespace

TDXAudioIn::TDXAudioIn(QObject *owner)
    : TAuInput(owner), FDevices(ListCaptureDevices()), FFactory(CreateSystemCaptureDevice) {}

TDXAudioIn::~TDXAudioIn() {
  if (FInUse)
    Reset();
}

void TDXAudioIn::SetRecTime(int32_t seconds) {
  FRecTime = seconds;
  FSamplesToRead = seconds < 0 ? -1 : int64_t(seconds) * FRate;
}

void TDXAudioIn::SetFramesInBuffer(uint32_t frames) {
  if (!FInUse)
    FFramesInBuffer = frames;
}

void TDXAudioIn::UseDevices(CaptureDeviceFactory factory, const QStringList &devices) {
  FFactory = std::move(factory);
  FDevices = devices;
}

void TDXAudioIn::DoOpen() {
  if (FInUse)
    throw EAuException(QStringLiteral("The component is busy"));
  if (FDeviceNumber < 0 || FDeviceNumber >= FDevices.size())
    throw EAuException(QStringLiteral("Invalid device number"));
  if (FRecTime > 0)
    FSamplesToRead = int64_t(FRecTime) * FRate;
  FChunkEnd = 0;
  FChunkStart = 1;
  FBytesDelivered = 0;
  FInterrupted = false;
  FOverruns = 0;
  FFrameBytes = uint16_t(FChannels * FBits / 8);
  FTotalBytes = FSamplesToRead > 0 ? FSamplesToRead * FFrameBytes : -1;
  FInUse = true;
  try {
    OpenDevice();
    const int err = FDevice->Start();
    if (err < 0)
      throw EAuException(CaptureError(err));
  } catch (...) {
    CloseDevice();
    FInUse = false;
    throw;
  }
}

void TDXAudioIn::OpenDevice() {
  if (FDeviceOpenCount++ > 0)
    return;
  if (FLatency != 0) {
    FLatency = std::max(FLatency, MinBufferMs);
    FFramesInBuffer = uint32_t(uint64_t(FLatency) * FRate / 1000);
    FPollingInterval = std::min(FLatency / 2, MaxPollingMs);
  }
  FFramesInBuffer = std::max(FFramesInBuffer, uint32_t(uint64_t(MinBufferMs) * FRate / 1000));
  FDevice = FFactory ? FFactory() : nullptr;
  if (!FDevice)
    throw EAuException(QStringLiteral("Failed to open the capture device"));
  int err = FDevice->Create(FDevices.at(FDeviceNumber));
  if (err < 0)
    throw EAuException(QStringLiteral("Failed to open the capture device: ") +
                       FDevice->ErrorText(err));
  uint32_t frames = FFramesInBuffer;
  err = FDevice->CreateBuffer({FBits, FChannels, FRate}, frames);
  if (err < 0 || frames == 0 || FFrameBytes == 0)
    throw EAuException(QStringLiteral("Failed to set up the capture buffer") +
                       (err < 0 ? QStringLiteral(": ") + FDevice->ErrorText(err) : QString()));
  FFramesInBuffer = frames;
  FCaptureBytes = frames * FFrameBytes;
  FChunk.assign(FCaptureBytes, 0);
}

void TDXAudioIn::CloseDevice() {
  if (FDeviceOpenCount > 0 && --FDeviceOpenCount > 0)
    return;
  FDeviceOpenCount = 0;
  FDevice.reset();
  FChunk.clear();
  FChunk.shrink_to_fit();
}

void TDXAudioIn::DoClose() {
  if (FDevice)
    FDevice->Stop();
  if (FInUse)
    CloseDevice();
  FInUse = false;
}

void TDXAudioIn::Interrupt() { FInterrupted = true; }

bool TDXAudioIn::WaitPoll(uint32_t ms) {
  // In short slices, so that an Interrupt is noticed within a few milliseconds.
  for (uint32_t slept = 0; slept < ms && !FInterrupted;) {
    const uint32_t slice = std::min(ms - slept, InterruptCheckMs);
    Sleep(slice);
    slept += slice;
  }
  return !FInterrupted;
}

void TDXAudioIn::FillChunk() {
  FChunkStart = 0;
  FChunkEnd = 0;
  const uint32_t pollMs = std::max<uint32_t>(FPollingInterval, 1);
  uint32_t waited = 0;
  for (;;) {
    if (!WaitPoll(pollMs))
      return;
    waited += pollMs;
    long avail = FDevice->Available();
    if (avail == -EPIPE || avail == -ESTRPIPE) {
      RecoverFromOverrun(avail);
      continue;
    }
    if (avail < 0)
      throw EAuException(CaptureError(avail));
    if (avail > 0) {
      // Two polls' worth at most: pieces as short as the polls, and a backlog still caught up.
      const long frames = std::min<long>({avail, long(FCaptureBytes / FFrameBytes),
                                          std::max<long>(long(uint64_t(pollMs) * FRate / 500), 1)});
      // A device that reads past the end of its source leaves the buffer as it was.
      std::memset(FChunk.data(), 0, size_t(frames) * FFrameBytes);
      const long read = FDevice->Read(FChunk.data(), frames);
      if (read == -EPIPE || read == -ESTRPIPE) {
        RecoverFromOverrun(read);
        continue;
      }
      if (read < 0)
        throw EAuException(CaptureError(read));
      if (read > 0) {
        FChunkEnd = int32_t(read * FFrameBytes);
        return;
      }
    }
    if (waited >= StallMs)
      throw EAuException(QStringLiteral("Input failed: the capture device delivers no data"));
  }
}

QString TDXAudioIn::CaptureError(long code) const {
  return QStringLiteral("Capture failed: ") + FDevice->ErrorText(int(code));
}

void TDXAudioIn::RecoverFromOverrun(long error) {
  // Sound was lost; capture goes on with what comes next.
  ++FOverruns;
  qWarning("Capture overrun: captured sound was lost before it could be read (%u in this "
           "recording).",
           FOverruns);
  if (OnOverrun)
    OnOverrun(this);
  const int err = FDevice->Recover(int(error));
  if (err < 0)
    throw EAuException(CaptureError(err));
}

void TDXAudioIn::DoRead(uint8_t *&buffer, uint32_t &bytes) {
  if (!FInUse)
    throw EAuException(QStringLiteral("The Stream is not opened"));
  if (FSamplesToRead >= 0 && FBytesDelivered >= FTotalBytes) {
    buffer = nullptr;
    bytes = 0;
    return;
  }
  if (FChunkStart >= FChunkEnd) {
    FillChunk();
    if (FChunkEnd == 0) { // interrupted: this run's capture is over
      buffer = nullptr;
      bytes = 0;
      return;
    }
  }
  bytes = std::min<uint32_t>(bytes, uint32_t(FChunkEnd - FChunkStart));
  if (FTotalBytes > 0)
    bytes = uint32_t(std::min<int64_t>(bytes, FTotalBytes - FBytesDelivered));
  buffer = FChunk.data() + FChunkStart;
  FChunkStart += int32_t(bytes);
  FBytesDelivered += bytes;
}
