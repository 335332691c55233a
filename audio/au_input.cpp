/*
 * Implements the pull protocol shared by inputs. Open, Read and Close each run their Do step under
 * DataLock. A failed Open marks the input exhausted and is rethrown as EAuException once the lock
 * is released. Streamed sources add byte accounting against TotalBytes, clipping and looping.
 * Converters pass format queries and control calls on to their own input and clip what they
 * deliver. ReadFull and ForEachPiece are the loops callers use to drain an input.
 */
#include "audio/au_input.h"

#include <cstring>

std::mutex &LibraryLoadLock() {
  // A function-local static: created on first use and shared by the whole process.
  static std::mutex lock;
  return lock;
}

TAuInput::TAuInput(QObject *owner) : QObject(owner) {}

void TAuInput::Open() {
  QString failure;
  bool failed = false;
  {
    std::lock_guard<std::recursive_mutex> lock(FDataLock);
    // Cleared before DoOpen so a reopened input reads again; set back on failure so later reads
    // return the end.
    FExhausted = false;
    try {
      DoOpen();
    } catch (const Error &e) {
      failed = true;
      failure = e.message();
    } catch (const std::exception &e) {
      failed = true;
      failure = QString::fromLocal8Bit(e.what());
    }
    if (failed)
      FExhausted = true;
  }
  if (failed)
    throw EAuException(failure);
}

void TAuInput::Read(uint8_t *&buffer, uint32_t &bytes) {
  std::lock_guard<std::recursive_mutex> lock(FDataLock);
  DoRead(buffer, bytes);
}

void TAuInput::Close() {
  std::lock_guard<std::recursive_mutex> lock(FDataLock);
  DoClose();
}

void TAuInput::Reset() {
  try {
    Close();
  } catch (...) {
  }
  FInUse = false;
}

uint32_t ReadFull(TAuInput *input, void *destination, uint32_t count, bool &ended,
                  const TPieceReceived &received) {
  auto *out = static_cast<uint8_t *>(destination);
  uint32_t copied = 0;
  ended = false;
  while (copied < count) {
    uint8_t *buffer = nullptr;
    // Each read asks only for what is still missing, so the destination never receives more than
    // count.
    uint32_t bytes = count - copied;
    input->Read(buffer, bytes);
    // An empty read ends the loop short: count 4096 and a source ending after 1000 bytes returns
    // 1000 with ended true.
    if (bytes == 0) {
      ended = true;
      break;
    }
    std::memcpy(out + copied, buffer, bytes);
    if (received)
      received(out + copied, bytes);
    copied += bytes;
  }
  return copied;
}

void ForEachPiece(TAuInput &input, uint32_t pieceBytes, const TPieceReceived &received) {
  for (;;) {
    uint8_t *buffer = nullptr;
    uint32_t bytes = pieceBytes;
    input.Read(buffer, bytes);
    if (bytes == 0)
      return;
    received(buffer, bytes);
  }
}

TAuStreamedInput::TAuStreamedInput(QObject *owner) : TAuInput(owner) { FCanSeek = true; }

void TAuStreamedInput::AttachStream(QIODevice *stream) {
  FSourceStream = stream;
  FHasSourceStream = stream != nullptr;
}

void TAuStreamedInput::Account(uint32_t &bytes) {
  if (bytes == 0) {
    FExhausted = true;
    return;
  }
  FBytesDelivered += bytes;
  // Clips the last piece to the total: 900 of 1000 delivered and a read of 200 leaves 100 bytes
  // and the input exhausted.
  if (FTotalBytes > 0 && FBytesDelivered >= FTotalBytes) {
    FExhausted = true;
    if (FBytesDelivered > FTotalBytes) {
      bytes -= uint32_t(FBytesDelivered - FTotalBytes);
      FBytesDelivered = FTotalBytes;
    }
  }
}

void TAuStreamedInput::Read(uint8_t *&buffer, uint32_t &bytes) {
  std::lock_guard<std::recursive_mutex> lock(FDataLock);
  if (FExhausted) {
    buffer = nullptr;
    bytes = 0;
    return;
  }
  const uint32_t wanted = bytes;
  DoRead(buffer, bytes);
  Account(bytes);
  if (bytes == 0)
    buffer = nullptr;
  // Looping is tried only when this read delivered nothing and the input is exhausted.
  if (!FLoop || !FExhausted || bytes > 0)
    return;
  // A looping input starts again where its range begins.
  FExhausted = false;
  // A seekable source goes back to StartSample; any other is closed and opened again.
  if (FCanSeek) {
    int64_t frame = FStartSample;
    SeekToFrame(frame);
  } else {
    Close();
    Open();
  }
  // Counting restarts so Account measures the new pass against TotalBytes.
  FBytesDelivered = 0;
  bytes = wanted;
  DoRead(buffer, bytes);
  Account(bytes);
  if (bytes == 0)
    buffer = nullptr;
}

TAuConverter::TAuConverter(QObject *owner) : TAuInput(owner) {}

void TAuConverter::SetInput(TAuInput *input) {
  // Connecting a converter to itself is ignored.
  if (input == this)
    return;
  std::lock_guard<std::recursive_mutex> lock(FDataLock);
  // While this converter is open, the old input is closed and the new one opened, so reading
  // continues from the new input.
  if (FInUse) {
    if (FInput)
      FInput->Close();
    if (input)
      input->Open();
  }
  FInput = input;
}

uint32_t TAuConverter::InBitsPerSample() {
  if (!FInput)
    return 0;
  const uint32_t bits = FInput->InBitsPerSample();
  // Bit 0x80 of the input's bit depth is cleared unless SetKeepBitsMarker kept it; e.g. 0x90
  // becomes 0x10.
  return FKeepBitsMarker ? bits : bits & ~0x80u;
}

uint32_t TAuConverter::InChannels() { return FInput ? FInput->InChannels() : 0; }

uint32_t TAuConverter::InSampleRate() { return FInput ? FInput->InSampleRate() : 0; }

void TAuConverter::Read(uint8_t *&buffer, uint32_t &bytes) {
  std::lock_guard<std::recursive_mutex> lock(FDataLock);
  if (FExhausted) {
    buffer = nullptr;
    bytes = 0;
    return;
  }
  DoRead(buffer, bytes);
  FBytesDelivered += bytes;
  // Unlike streamed inputs, a piece ending exactly at TotalBytes does not end the input; the next
  // read that delivers nothing does.
  if (FTotalBytes > 0 && FBytesDelivered > FTotalBytes) {
    bytes -= uint32_t(FBytesDelivered - FTotalBytes);
    FBytesDelivered = FTotalBytes;
    FExhausted = true;
  }
  if (bytes == 0) {
    FExhausted = true;
    buffer = nullptr;
  }
}

// Pausing, resuming, seeking and interrupts are all forwarded to the upstream input; without one
// they do nothing.
void TAuConverter::PauseSource() {
  if (FInput)
    FInput->PauseSource();
}

void TAuConverter::ResumeSource() {
  if (FInput)
    FInput->ResumeSource();
}

void TAuConverter::JumpBy(int permille) {
  if (FInput)
    FInput->JumpBy(permille);
}

void TAuConverter::Interrupt() {
  if (FInput)
    FInput->Interrupt();
}
