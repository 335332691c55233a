/*
 * Implements what every file-backed input shares. Format queries and Open both call the subclass's
 * OpenSource, which sets the source format and FTotalBytes. DoOpen turns these into frame size,
 * frame count and duration, then narrows them to the StartSample–EndSample range by seeking.
 * SeekFrame and JumpBy move within that range and count FBytesDelivered from its first frame.
 * CloseSource, called on a new file name or stream and on close, is left to the subclass.
 */
#include "audio/au_file_in.h"

#include "audio/au_file_stream.h"

#include <cmath>

TAuFileIn::TAuFileIn(QObject *owner) : TAuStreamedInput(owner) {}

TAuFileIn::~TAuFileIn() = default;

uint32_t TAuFileIn::InBitsPerSample() {
  OpenSource();
  return FSourceBits;
}

uint32_t TAuFileIn::InChannels() {
  OpenSource();
  return FSourceChannels;
}

uint32_t TAuFileIn::InSampleRate() {
  OpenSource();
  return FSourceRate;
}

uint32_t TAuFileIn::TotalSeconds() {
  OpenSource();
  // Bytes per second from the source format, e.g. 44100 Hz × 2 channels × 2 bytes = 176400;
  // FTotalBytes divided by that is rounded to the nearest second.
  const int64_t bytesPerSecond = int64_t(FSourceRate) * FSourceChannels * (FSourceBits / 8);
  if (bytesPerSecond == 0)
    return 0;
  return uint32_t(std::llround(double(FTotalBytes) / double(bytesPerSecond)));
}

int64_t TAuFileIn::TotalFrames() {
  OpenSource();
  // -1 when either the byte total or the frame size is not known.
  FFrameCount = FTotalBytes > 0 && FFrameBytes > 0 ? FTotalBytes / FFrameBytes : -1;
  return FFrameCount;
}

void TAuFileIn::SetFileName(const QString &name) {
  // The decoder over the old source is closed before the name changes, so the next OpenSource
  // starts from the new name.
  CloseSource();
  FFileName = name;
}

void TAuFileIn::AttachStream(QIODevice *stream) {
  CloseSource();
  TAuStreamedInput::AttachStream(stream);
}

QIODevice *TAuFileIn::SourceStreamForReading() {
  // An attached stream takes precedence over the file name; it is opened read-only if the caller
  // has not opened it.
  if (FHasSourceStream) {
    if (!FSourceStream->isOpen())
      FSourceStream->open(QIODevice::ReadOnly);
    return FSourceStream;
  }
  if (FFileName.trimmed().isEmpty())
    throw EAuException(QStringLiteral("File name is not assigned"));
  // Each call replaces the owned stream; a file that cannot be opened raises EAuException here.
  FOwnedStream = std::make_unique<TAuFileStream>(FFileName, TAuFileStream::ForReading);
  return FOwnedStream.get();
}

void TAuFileIn::ReleaseOwnedStream() { FOwnedStream.reset(); }

void TAuFileIn::DoOpen() {
  if (FInUse)
    throw EAuException(QStringLiteral("The component is Busy"));
  // The data module's file name is a single blank when a stream is attached: not a name.
  if (!FHasSourceStream && FFileName.trimmed().isEmpty())
    throw EAuException(QStringLiteral("The file name is not assigned"));
  FInUse = true;
  FBytesDelivered = 0;
  try {
    OpenSource();
  } catch (...) {
    // A failing OpenSource must leave the input free again, so FInUse is cleared before the
    // exception goes on.
    FInUse = false;
    throw;
  }
  if (FSourceValid) {
    FFrameBytes = uint16_t(FSourceChannels * FSourceBits / 8);
    FFrameCount = FFrameBytes ? FTotalBytes / FFrameBytes : 0;
    FDurationSeconds = FSourceRate ? uint32_t(FFrameCount / FSourceRate) : 0;
    if (FStartSample > 0 || FEndSample >= 0) {
      // Range example: 1000 frames, StartSample 100, EndSample -1 gives last 999 and first 100, so
      // 900 frames remain; an EndSample past the end is clamped the same way.
      const int64_t last =
          FEndSample < 0 || FEndSample >= FFrameCount ? FFrameCount - 1 : FEndSample;
      const int64_t first = std::min(FStartSample, last + 1);
      if (first > 0) {
        int64_t frame = first;
        SeekToFrame(frame);
      }
      // Counts restart at the range's first frame, so progress and the end test cover the range
      // only.
      FBytesDelivered = 0;
      FFrameCount = last + 1 - first;
      FTotalBytes = FFrameCount * FFrameBytes;
    }
  } else {
    FSourceRate = 8000;
    FSourceBits = 8;
    FSourceChannels = 1;
    // A frame size of 1 keeps the later frame arithmetic in SeekFrame and TotalFrames defined.
    FFrameBytes = 1;
    FFrameCount = 0;
    FTotalBytes = 0;
    FDurationSeconds = 0;
  }
  FChunkStart = 1;
  FChunkEnd = 0;
}

void TAuFileIn::DoClose() {
  CloseSource();
  // The range is dropped, so a later Open covers the whole source unless a new range is set.
  FStartSample = 0;
  FEndSample = -1;
  FInUse = false;
}

bool TAuFileIn::SeekFrame(int64_t frame) {
  if (!FCanSeek)
    return false;
  if (FFrameCount != 0 && frame > FFrameCount)
    return false;
  std::lock_guard<std::recursive_mutex> lock(FDataLock);
  // Before Open, the frame only becomes the range start that DoOpen will seek to, and any end
  // limit is dropped.
  if (!FInUse) {
    FStartSample = frame;
    FBytesDelivered = frame * FFrameBytes;
    FEndSample = -1;
    return true;
  }
  // While open, the frame counts from the range start; SeekToFrame may change target, and the
  // delivered bytes follow it. E.g. StartSample 100, frame 50, 4-byte frames: target 150,
  // FBytesDelivered 200.
  int64_t target = frame + FStartSample;
  bool result = false;
  try {
    result = SeekToFrame(target);
  } catch (...) {
    return false;
  }
  FBytesDelivered = (target - FStartSample) * FFrameBytes;
  return result;
}

void TAuFileIn::JumpBy(int permille) {
  if (!FCanSeek || FTotalBytes == 0)
    return;
  // Current position as a fraction plus the step: 300 of 1000 bytes and permille 100 give 0.4,
  // clamped to 0..1, then applied to FFrameCount.
  double f = double(FBytesDelivered) / double(FTotalBytes) + permille / 1000.0;
  f = std::clamp(f, 0.0, 1.0);
  SeekFrame(std::llround(double(FFrameCount) * f));
}

void TAuFileIn::Reset() {
  TAuStreamedInput::Reset();
  // The decoder's open count is cleared along with the base class's close.
  FSourceOpenCount = 0;
}
