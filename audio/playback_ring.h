#pragma once

#include "audio/sound_device.h"

#include <cstdint>
#include <memory>
#include <vector>

// The output's view of one playback device: how much it can take, writing, silence, starting
// and stopping, and the underruns it has seen while playing.
class TPlaybackRing {
public:
  // Takes the device and sets its format and ring; 0 or the device's error.
  int CreatePlayback(std::unique_ptr<PlaybackDevice> device, const TPcmFormat &format,
                     uint32_t &frames);
  void ReleaseRing();
  bool Exists() const { return FDevice != nullptr; }

  // Bytes that can be written now, whole frames. An underrun found here is counted (while
  // playing) and the device made ready again. A device that will not tell has no space.
  uint32_t FreeSpace();
  // Writes `bytes` (never more than FreeSpace allowed); a trailing part of a frame is kept
  // until the rest arrives.
  void WriteBytes(const uint8_t *source, uint32_t bytes);
  // Bytes written but not yet played; 0 when the device has run dry or cannot tell.
  uint32_t QueuedBytes();
  // Fills the free space with `fill` bytes.
  void FillSilence(uint8_t fill);
  void PlayFromStart();
  void StopPlayback();
  void ResumePlayback();

  // The reason of an error the device returned, in the sound system's words.
  QString ErrorText(int error) const { return FDevice ? FDevice->ErrorText(error) : QString(); }
  uint32_t BufferBytes() const { return FBufferBytes; }
  uint32_t Underruns() const { return FUnderruns; }
  bool Playing() const { return FPlaying; }

private:
  void CountUnderrun(long error);
  void WriteFrames(const uint8_t *source, long frames);

  std::unique_ptr<PlaybackDevice> FDevice;
  uint32_t FBufferBytes = 0;
  uint32_t FFrameBytes = 0;
  uint32_t FUnderruns = 0;
  bool FPlaying = false;
  std::vector<uint8_t> FSilence;
  std::vector<uint8_t> FPartial; // the start of a frame not yet written
};
