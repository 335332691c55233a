#include "audio/playback_ring.h"

#include <algorithm>
#include <cerrno>

int TPlaybackRing::CreatePlayback(std::unique_ptr<PlaybackDevice> device, const TPcmFormat &format,
                                  uint32_t &frames) {
  FDevice = std::move(device);
  FPlaying = false;
  FUnderruns = 0;
  FPartial.clear();
  FFrameBytes = format.Channels * format.Bits / 8;
  const int err = FDevice->CreateBuffer(format, frames);
  FBufferBytes = frames * FFrameBytes;
  return err;
}

void TPlaybackRing::ReleaseRing() {
  if (FDevice)
    FDevice->Stop();
  FDevice.reset();
  FPlaying = false;
  FSilence.clear();
  FSilence.shrink_to_fit();
}

void TPlaybackRing::CountUnderrun(long error) {
  if (FPlaying)
    FUnderruns += 1;
  FDevice->Recover(int(error));
}

uint32_t TPlaybackRing::FreeSpace() {
  long frames = FDevice->Available();
  if (frames == -EPIPE || frames == -ESTRPIPE) {
    CountUnderrun(frames);
    frames = FDevice->Available();
  }
  if (frames <= 0 || FFrameBytes == 0)
    return 0;
  return std::min<uint32_t>(uint32_t(frames) * FFrameBytes, FBufferBytes);
}

uint32_t TPlaybackRing::QueuedBytes() {
  // Running dry here is the end of the sound, not an underrun: nothing is counted.
  const long frames = FDevice->Available();
  if (frames < 0)
    return 0;
  const uint64_t free = uint64_t(frames) * FFrameBytes;
  return free >= FBufferBytes ? 0 : uint32_t(FBufferBytes - free);
}

void TPlaybackRing::WriteBytes(const uint8_t *source, uint32_t bytes) {
  // An input may hand out part of a frame; it waits here for the rest, so the device never
  // gets samples out of step.
  if (!FPartial.empty()) {
    const uint32_t take = std::min<uint32_t>(bytes, FFrameBytes - uint32_t(FPartial.size()));
    FPartial.insert(FPartial.end(), source, source + take);
    source += take;
    bytes -= take;
    if (FPartial.size() < FFrameBytes)
      return;
    WriteFrames(FPartial.data(), 1);
    FPartial.clear();
  }
  const uint32_t whole = bytes / FFrameBytes;
  WriteFrames(source, whole);
  FPartial.assign(source + whole * FFrameBytes, source + bytes);
}

void TPlaybackRing::WriteFrames(const uint8_t *source, long frames) {
  bool retried = false;
  while (frames > 0) {
    const long written = FDevice->Write(source, frames);
    if ((written == -EPIPE || written == -ESTRPIPE) && !retried) {
      CountUnderrun(written);
      retried = true;
      continue;
    }
    // A device that takes nothing more shows up as a stall at the next poll.
    if (written <= 0)
      return;
    source += written * FFrameBytes;
    frames -= written;
  }
}

void TPlaybackRing::FillSilence(uint8_t fill) {
  const uint32_t free = FreeSpace();
  if (free == 0)
    return;
  FSilence.assign(free, fill);
  WriteBytes(FSilence.data(), free);
}

void TPlaybackRing::PlayFromStart() {
  FDevice->Start();
  FPlaying = true;
}

void TPlaybackRing::StopPlayback() {
  FPlaying = false;
  FDevice->Stop();
}

void TPlaybackRing::ResumePlayback() {
  FDevice->Start();
  FPlaying = true;
}
