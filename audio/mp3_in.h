#pragma once

#include "audio/au_file_in.h"

struct mpg123_handle_struct;

// The channel layouts a decoded source can be asked for.
enum TChannelsNumber { cnMaxAvailable, cnMonoOrStereo, cn5dot1, cn7dot1 };

// A compressed-audio source decoded by libmpg123: it reads the attached stream (or the named
// file) and hands out PCM at the native rate and channel count, in the widest sample format
// offered, until the decoder has no more. Data that cannot be played (see DecodeError) opens as
// the empty 8000 Hz 8-bit mono input, without an exception.
class TWMIn : public TAuTaggedFileIn {
public:
  explicit TWMIn(QObject *owner = nullptr);
  ~TWMIn() override;

  // Also 24- and 32-bit output when the decoder offers it; otherwise at most 16 bits.
  bool HighPrecision() const { return FHighPrecision; }
  void SetHighPrecision(bool on);
  TChannelsNumber OutputChannels() const { return FOutputChannels; }
  void SetOutputChannels(TChannelsNumber channels);

  bool SeekToFrame(int64_t &frame) override;

  // Larger sources are refused unread: no clip comes near it.
  static constexpr qint64 MaxSourceBytes = 16 * 1024 * 1024;
  // Why the source opened last cannot be played, empty when it can: larger than
  // MaxSourceBytes, no MP3 audio in it (random bytes, a WAV file), or mostly bytes that do not
  // decode (random bytes behind a frame header). A clip cut short plays what it has.
  QString DecodeError() const { return FDecodeError; }
  bool Playable() const { return FDecodeError.isEmpty(); }

protected:
  void OpenSource() override;
  void CloseSource() override;
  void DoRead(uint8_t *&buffer, uint32_t &bytes) override;

private:
  // Empty, or why the stream cannot be played.
  QString OpenDecoder(QIODevice *stream);
  // Decodes a seekable stream once through and back to its start; empty, or why it is not MP3.
  QString CheckFramesDecode(QIODevice *stream);
  void ReleaseDecoder();
  void CopyTags();
  void ReopenIfInUse();

  bool FHighPrecision = false;
  TChannelsNumber FOutputChannels = cnMonoOrStereo;

  // Decoder state, cleared at every OpenSource.
  mpg123_handle_struct *FDecoder = nullptr;
  const uint8_t *FSample = nullptr; // the current decoded frame
  size_t FSampleBytes = 0;
  size_t FConsumed = 0;
  uint32_t FChannels = 0;
  uint32_t FRate = 0;
  uint32_t FBits = 0;
  uint64_t FDuration = 0; // 100-nanosecond units
  uint64_t FDurationCs = 0;
  QString FDecodeError;
};

// The MP3 clip source. Its first opening adds a third of a second to the reported length, so a
// duration that comes out short never cuts decoded audio; the clip still ends when the decoder
// has no more.
class TMP3In : public TWMIn {
public:
  using TWMIn::TWMIn;

protected:
  void OpenSource() override;
};
