#pragma once

#include "audio/au_input.h"
#include "audio/au_tags.h"

#include <QString>
#include <memory>

class TAuFileStream;

// A source reading a file or an attached stream through a decoder (OpenSource, CloseSource).
// A source that cannot be decoded opens as an empty 8000 Hz 8-bit mono input.
class TAuFileIn : public TAuStreamedInput {
public:
  explicit TAuFileIn(QObject *owner = nullptr);
  ~TAuFileIn() override;

  // Asking an unopened input for its format opens its source.
  uint32_t InBitsPerSample() override;
  uint32_t InChannels() override;
  uint32_t InSampleRate() override;
  uint32_t TotalSeconds() override;
  int64_t TotalFrames() override;

  QString FileName() const { return FFileName; }
  void SetFileName(const QString &name);
  void AttachStream(QIODevice *stream) override;
  bool SeekFrame(int64_t frame);
  void JumpBy(int permille) override;
  void Reset() override;

  bool SourceValid() const { return FSourceValid; }
  uint32_t DurationSeconds() const { return FDurationSeconds; }

protected:
  void DoOpen() override;
  void DoClose() override;
  // Opens the decoder over the stream; sets FSourceValid, the source format and FTotalBytes.
  virtual void OpenSource() = 0;
  virtual void CloseSource() = 0;

  // The stream to decode: the attached one, else the named file opened for reading.
  QIODevice *SourceStreamForReading();
  void ReleaseOwnedStream();

  QString FFileName;
  std::recursive_mutex FSourceLock;
  int32_t FSourceOpenCount = 0;
  bool FSourceValid = false;
  uint32_t FSourceBits = 0;
  uint32_t FSourceChannels = 0;
  uint32_t FSourceRate = 0;
  uint32_t FDurationSeconds = 0;

private:
  std::unique_ptr<TAuFileStream> FOwnedStream;
};

// A file input whose tag sets are filled when its source opens.
class TAuTaggedFileIn : public TAuFileIn {
public:
  using TAuFileIn::TAuFileIn;

  const TId3v1Tags &Id3v1Tags() const { return FId3v1Tags; }
  const TId3v2Tags &Id3v2Tags() const { return FId3v2Tags; }
  const TAPEv2Tags &APEv2Tags() const { return FAPEv2Tags; }
  const TCommonTags &CommonTags() const { return FCommonTags; }

protected:
  TId3v1Tags FId3v1Tags;
  TId3v2Tags FId3v2Tags;
  TAPEv2Tags FAPEv2Tags;
  TCommonTags FCommonTags;
};
