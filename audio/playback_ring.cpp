#include "audio/playback_ring.h"

#include <algorithm>
#include <cerrno>

int TPlaybackRing::CreatePlayback(std::unique_ptr<PlaybackDevice> device, const TPcmFormat &format,
                                  uint32_t &frames) {
  FDevice = std::move(device);
  FPlaying = false;
  FUnderruns = 0;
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

void TPlaybackRing::WriteBytes(const uint8_t *source, uint32_t bytes) {
  long frames = long(bytes / FFrameBytes);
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
