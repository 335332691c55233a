#pragma once

#include "audio/au_exception.h"

#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <mutex>

// The pull side of a pipeline: a source or a converter handing out interleaved little-endian PCM
// frames (8-bit unsigned, wider signed). An input is opened, read and closed by the thread that
// runs its output; DataLock keeps a second thread (a converter changing its input) out.
class TAuInput : public QObject {
public:
  explicit TAuInput(QObject *owner = nullptr);

  virtual uint32_t InBitsPerSample() = 0;
  virtual uint32_t InChannels() = 0;
  virtual uint32_t InSampleRate() = 0;
  // Play time in whole seconds, and frames; 0 when the input cannot tell.
  virtual uint32_t TotalSeconds() { return 0; }
  virtual int64_t TotalFrames() { return 0; }

  // Prepares the input for reading; EAuException on failure.
  void Open();
  // `bytes` in: the most wanted; out: the count delivered, from `buffer`, memory the input owns
  // until the next call. 0 bytes and a null buffer mean the end, on every later call too.
  virtual void Read(uint8_t *&buffer, uint32_t &bytes);
  void Close();
  // Close, ignoring failures.
  virtual void Reset();
  virtual void PauseSource() {}
  virtual void ResumeSource() {}
  virtual void JumpBy(int permille) { (void)permille; }
  virtual void SetKeepBitsMarker(bool keep) { FKeepBitsMarker = keep; }
  // Asks a read that is waiting for a device to give up and deliver the end, so that a run
  // being stopped need not wait for sound that has not been captured yet. Safe from any thread;
  // the next Open reads normally again. Inputs that never wait ignore it.
  virtual void Interrupt() {}

  void LockData() { FDataLock.lock(); }
  void UnlockData() { FDataLock.unlock(); }

  int64_t BytesDelivered() const { return FBytesDelivered; }
  // The bytes the input delivers in all; -1 when not known in advance.
  int64_t TotalBytes() const { return FTotalBytes; }
  bool InUse() const { return FInUse; }
  bool Exhausted() const { return FExhausted; }
  bool CanSeek() const { return FCanSeek; }

protected:
  virtual void DoOpen() = 0;
  virtual void DoClose() = 0;
  virtual void DoRead(uint8_t *&buffer, uint32_t &bytes) = 0;

  std::recursive_mutex FDataLock;
  int64_t FBytesDelivered = 0;
  int64_t FTotalBytes = 0;
  uint16_t FFrameBytes = 0;
  bool FCanSeek = false;
  bool FInUse = false;
  int32_t FChunkStart = 0;
  int32_t FChunkEnd = 0;
  bool FExhausted = false;
  bool FKeepBitsMarker = false;
};

// Each piece as it arrives: where it was copied to and its length.
using TPieceReceived = std::function<void(const uint8_t *piece, uint32_t bytes)>;

// Calls Read until `count` bytes are copied to `destination` or a read returns nothing; `ended`
// tells which. Returns the bytes copied.
uint32_t ReadFull(TAuInput *input, void *destination, uint32_t count, bool &ended,
                  const TPieceReceived &received = {});

// Calls Read, asking for at most `pieceBytes` each time, until the input ends; each piece goes
// to `received` while the input still owns it.
void ForEachPiece(TAuInput &input, uint32_t pieceBytes, const TPieceReceived &received);

// A source reading a stream: a file or a caller's stream (not owned), a frame range, looping.
class TAuStreamedInput : public TAuInput {
public:
  explicit TAuStreamedInput(QObject *owner = nullptr);

  void Read(uint8_t *&buffer, uint32_t &bytes) override;
  // Reads the caller's stream from now on; the stream must outlive the reading.
  virtual void AttachStream(QIODevice *stream);
  virtual bool SeekToFrame(int64_t &frame) = 0;

  int64_t StartSample() const { return FStartSample; }
  void SetStartSample(int64_t frame) { FStartSample = frame; }
  int64_t EndSample() const { return FEndSample; }
  void SetEndSample(int64_t frame) { FEndSample = frame; }
  bool Loop() const { return FLoop; }
  void SetLoop(bool loop) { FLoop = loop; }

protected:
  QIODevice *FSourceStream = nullptr;
  bool FHasSourceStream = false;
  int64_t FStartSample = 0;
  int64_t FEndSample = -1;
  bool FLoop = false;
  int64_t FFrameCount = 0;

private:
  void Account(uint32_t &bytes);
};

// A converter: an input that pulls from another input and processes what passes through.
class TAuConverter : public TAuInput {
public:
  explicit TAuConverter(QObject *owner = nullptr);

  TAuInput *Input() const { return FInput; }
  virtual void SetInput(TAuInput *input);

  uint32_t InBitsPerSample() override;
  uint32_t InChannels() override;
  uint32_t InSampleRate() override;
  void Read(uint8_t *&buffer, uint32_t &bytes) override;
  void PauseSource() override;
  void ResumeSource() override;
  void JumpBy(int permille) override;
  void Interrupt() override;

protected:
  // Forgets the input when it is destroyed.
  QPointer<TAuInput> FInput;
};
