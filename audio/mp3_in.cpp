/*
 * Decodes MP3 with libmpg123 into PCM for the input pipeline. OpenSource, under the recursive
 * source lock, clears the decoder state and calls OpenDecoder. OpenDecoder points mpg123 at the Qt
 * stream through ReadStream and SeekStream, fixes one encoding and channel set, reads the format
 * and length, and on seekable streams test-decodes the whole clip. Success fills the source format
 * and tags; failure leaves an empty 8000 Hz 8-bit mono source. DoRead then hands out each decoded
 * frame in pieces until FTotalBytes or the decoder's end. TMP3In pads the reported length.
 */
#include "audio/mp3_in.h"

#include <mpg123.h>

#include <cmath>
#include <mutex>

namespace {

mpg123_ssize_t ReadStream(void *handle, void *buffer, size_t bytes) {
  // A read error reaches mpg123 as -1 and the end of the stream as 0, as QIODevice::read reports
  // them.
  return static_cast<QIODevice *>(handle)->read(static_cast<char *>(buffer), qint64(bytes));
}

// Turns mpg123's lseek-style request into an absolute QIODevice position; sequential streams
// answer -1, so they are never sought. E.g. SEEK_END with offset -128 on a 5000-byte stream seeks
// to 4872.
off_t SeekStream(void *handle, off_t offset, int whence) {
  auto *stream = static_cast<QIODevice *>(handle);
  if (stream->isSequential())
    return -1;
  qint64 target = offset;
  if (whence == SEEK_CUR)
    target += stream->pos();
  else if (whence == SEEK_END)
    target += stream->size();
  if (target < 0 || !stream->seek(target))
    return -1;
  return off_t(target);
}

// The widest sample format the decoder library offers, from those allowed.
int WidestEncoding(bool highPrecision, uint32_t &bits) {
  const int *offered = nullptr;
  size_t count = 0;
  mpg123_encodings(&offered, &count);
  auto isOffered = [&](int encoding) {
    for (size_t i = 0; i < count; ++i)
      if (offered[i] == encoding)
        return true;
    return false;
  };
  struct Candidate {
    int encoding;
    uint32_t bits;
    bool precise;
  };
  static const Candidate candidates[] = {{MPG123_ENC_SIGNED_32, 32, true},
                                         {MPG123_ENC_SIGNED_24, 24, true},
                                         {MPG123_ENC_SIGNED_16, 16, false},
                                         {MPG123_ENC_UNSIGNED_8, 8, false}};
  // Tried widest first; without high precision the 32- and 24-bit entries are skipped, so the
  // result is 16-bit if offered, else unsigned 8-bit, else 0 with bits 0.
  for (const Candidate &c : candidates)
    if ((highPrecision || !c.precise) && isOffered(c.encoding)) {
      bits = c.bits;
      return c.encoding;
    }
  bits = 0;
  return 0;
}

QString NoAudioFound() { return QStringLiteral("no MP3 audio found in it"); }

QString TextOf(const mpg123_string *text) {
  // fill counts the terminating zero, so one byte less is converted; a null or empty string gives
  // an empty QString.
  return text && text->fill > 0 ? QString::fromUtf8(text->p, int(text->fill) - 1) : QString();
}

} // namespace

TWMIn::TWMIn(QObject *owner) : TAuTaggedFileIn(owner) {
  static std::once_flag initialised;
  // mpg123_init runs once per process, however many sources are built.
  std::call_once(initialised, [] { mpg123_init(); });
}

// The attached stream may be gone by now: only the decoder is released.
TWMIn::~TWMIn() { ReleaseDecoder(); }

void TWMIn::ReleaseDecoder() {
  if (FDecoder) {
    mpg123_close(FDecoder);
    mpg123_delete(FDecoder);
    FDecoder = nullptr;
  }
  FSample = nullptr;
  FSampleBytes = FConsumed = 0;
}

void TWMIn::SetHighPrecision(bool on) {
  if (FInUse || FOutputChannels != cnMonoOrStereo)
    return;
  FHighPrecision = on;
  ReopenIfInUse();
}

void TWMIn::SetOutputChannels(TChannelsNumber channels) {
  if (FInUse)
    return;
  FOutputChannels = channels;
  if (channels != cnMonoOrStereo)
    FHighPrecision = true;
  ReopenIfInUse();
}

void TWMIn::ReopenIfInUse() {
  std::lock_guard<std::recursive_mutex> lock(FSourceLock);
  if (FSourceOpenCount == 0)
    return;
  CloseSource();
  OpenSource();
}

QString TWMIn::OpenDecoder(QIODevice *stream) {
  if (!stream)
    return QStringLiteral("there is nothing to read");
  if (stream->size() > MaxSourceBytes)
    return QStringLiteral("it is larger than %1 MB (%2 bytes)")
        .arg(MaxSourceBytes / (1024 * 1024))
        .arg(stream->size());
  int error = MPG123_OK;
  FDecoder = mpg123_new(nullptr, &error);
  if (!FDecoder)
    return QStringLiteral("the MP3 decoder cannot start");
  mpg123_param(FDecoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  uint32_t bits = 0;
  const int encoding = WidestEncoding(FHighPrecision, bits);
  // Channel counts the layout accepts: the native one (mono or stereo), the most available
  // (stereo), or exactly 6 or 8, which an MP3 stream never has.
  int channels = 0;
  switch (FOutputChannels) {
  case cnMonoOrStereo:
    channels = MPG123_MONO | MPG123_STEREO;
    break;
  case cnMaxAvailable:
    channels = MPG123_STEREO;
    break;
  default:
    break;
  }
  // cn5dot1 and cn7dot1 leave channels at 0, so those layouts always end here.
  if (encoding == 0 || channels == 0)
    return QStringLiteral("the decoder offers no such output format");
  // Every rate is allowed, so the stream plays at its own rate, in the one chosen encoding.
  mpg123_format_none(FDecoder);
  const long *rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i)
    mpg123_format(FDecoder, rates[i], channels, encoding);
  if (mpg123_replace_reader_handle(FDecoder, ReadStream, SeekStream, nullptr) != MPG123_OK ||
      mpg123_open_handle(FDecoder, stream) != MPG123_OK)
    return QStringLiteral("the MP3 decoder cannot read it");
  long rate = 0;
  int channelCount = 0, used = 0;
  if (mpg123_getformat(FDecoder, &rate, &channelCount, &used) != MPG123_OK || rate <= 0)
    return NoAudioFound();
  FRate = uint32_t(rate);
  FChannels = uint32_t(channelCount);
  FBits = bits;
  // An exact length needs every frame header once; the scan returns to the start.
  if (!stream->isSequential())
    mpg123_scan(FDecoder);
  const off_t frames = mpg123_length(FDecoder);
  // Samples per channel become 100 ns units: 441000 frames at 44100 Hz give 100000000 (10 s),
  // which FDurationCs rounds to 1000 centiseconds.
  FDuration = frames > 0 ? uint64_t(frames) * 10000000u / FRate : 0;
  FDurationCs = uint64_t(std::llround(double(FDuration) / 100000.0));
  // Sequential streams skip the trial decode, which ends by seeking back to the start.
  return stream->isSequential() ? QString() : CheckFramesDecode(stream);
}

QString TWMIn::CheckFramesDecode(QIODevice *stream) {
  // A real clip is frames from end to end (besides its tags), even when cut short; bytes that
  // only resemble a frame header give a frame or two and then errors.
  constexpr int GivingUpAfterErrors = 64;
  int64_t frameBytes = 0, frames = 0;
  int errors = 0;
  // Each decoded frame adds its size plus the 4-byte header; errors are skipped until more than 64
  // have been counted.
  for (;;) {
    off_t frame = 0;
    unsigned char *audio = nullptr;
    size_t got = 0;
    const int result = mpg123_decode_frame(FDecoder, &frame, &audio, &got);
    if (result == MPG123_DONE)
      break;
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
      if (++errors > GivingUpAfterErrors)
        break;
      continue;
    }
    mpg123_frameinfo info{};
    if (mpg123_info(FDecoder, &info) == MPG123_OK)
      frameBytes += info.framesize + 4; // the size given leaves out the header
    ++frames;
  }
  // The trial decode leaves the decoder at the end; it must return to sample 0 before DoRead.
  if (mpg123_seek(FDecoder, 0, SEEK_SET) < 0)
    return QStringLiteral("the MP3 decoder cannot return to its start");
  if (frames == 0)
    return NoAudioFound();
  // Errors reject a clip only when the decoded frames cover less than half the stream: 3 frames of
  // 418 bytes in a 100000-byte file give 2508 < 100000 and fail.
  if (errors > 0 && frameBytes * 2 < stream->size())
    return QStringLiteral("most of it does not decode as MP3 (%1 of %2 bytes are frames)")
        .arg(frameBytes)
        .arg(stream->size());
  return QString();
}

void TWMIn::CopyTags() {
  mpg123_id3v1 *v1 = nullptr;
  mpg123_id3v2 *v2 = nullptr;
  // Only ID3v2 is copied; a stream with just an ID3v1 tag leaves both tag sets empty.
  if (mpg123_id3(FDecoder, &v1, &v2) != MPG123_OK || !v2)
    return;
  auto both = [this](const char *name, const QString &value) {
    if (value.isEmpty())
      return;
    FId3v2Tags.SetValue(QLatin1String(name), value);
    FCommonTags.SetValue(QLatin1String(name), value);
  };
  both("artist", TextOf(v2->artist));
  both("title", TextOf(v2->title));
  both("album", TextOf(v2->album));
  both("genre", TextOf(v2->genre));
  both("year", TextOf(v2->year));
  // The track number comes from the TRCK text frame; a later TRCK replaces an earlier one.
  for (size_t i = 0; i < v2->texts; ++i)
    if (QByteArray(v2->text[i].id, 4) == "TRCK")
      both("track", TextOf(&v2->text[i].text));
  const QString comment = TextOf(v2->comment);
  if (!comment.isEmpty())
    FId3v2Tags.SetValue(QStringLiteral("comment"), comment);
}

void TWMIn::OpenSource() {
  std::lock_guard<std::recursive_mutex> lock(FSourceLock);
  // The early return skips the increment, so FSourceOpenCount is only ever 0 or 1.
  if (FSourceOpenCount > 0)
    return;
  QIODevice *stream = SourceStreamForReading();
  FSample = nullptr;
  FSampleBytes = FConsumed = 0;
  FChannels = FRate = FBits = 0;
  FDuration = FDurationCs = 0;
  FId3v2Tags.Clear();
  FCommonTags.Clear();
  FDecodeError = OpenDecoder(stream);
  FSourceValid = FDecodeError.isEmpty();
  if (FSourceValid) {
    FSourceChannels = FChannels;
    FSourceBits = FBits;
    FSourceRate = FRate;
    // A stream whose length cannot be found is read to its end, not cut to the margin.
    FFrameCount = int64_t(double(FDurationCs) / 100.0 * FSourceRate);
    // E.g. FDurationCs 1000 at 44100 Hz gives 441000 frames and, for 16-bit stereo, 1764000 bytes;
    // a zero duration gives -1, which DoRead treats as no limit.
    FTotalBytes = FDurationCs > 0 ? FFrameCount * FSourceChannels * (FSourceBits / 8) : -1;
    FCanSeek = true;
    CopyTags();
  } else {
    ReleaseDecoder();
    // Not decodable: the empty 8000 Hz 8-bit mono input.
    FSourceChannels = 1;
    FSourceBits = 8;
    FSourceRate = 8000;
    FFrameCount = 0;
    FTotalBytes = 0;
  }
  FSourceOpenCount += 1;
}

void TWMIn::CloseSource() {
  std::lock_guard<std::recursive_mutex> lock(FSourceLock);
  if (FSourceOpenCount == 0)
    return;
  ReleaseDecoder();
  // Set to 0, not decremented, so one close undoes the open.
  FSourceOpenCount = 0;
  // Rewound, so the same stream can be played again.
  if (FHasSourceStream)
    FSourceStream->seek(0);
  else
    ReleaseOwnedStream();
}

void TWMIn::DoRead(uint8_t *&buffer, uint32_t &bytes) {
  if (!FSourceValid || !FDecoder) {
    buffer = nullptr;
    bytes = 0;
    return;
  }
  // With a known total a request is cut to what is left: 1000 left and 4096 asked gives 1000; at
  // zero left the end is reported.
  if (FTotalBytes > 0 && FTotalBytes - FBytesDelivered < int64_t(bytes))
    bytes = uint32_t(std::max<int64_t>(0, FTotalBytes - FBytesDelivered));
  while (bytes > 0) {
    // At most the current frame's remainder is handed out per call, in place, so a call may return
    // fewer bytes than asked.
    if (FConsumed < FSampleBytes) {
      bytes = uint32_t(std::min<size_t>(bytes, FSampleBytes - FConsumed));
      buffer = const_cast<uint8_t *>(FSample + FConsumed);
      FConsumed += bytes;
      return;
    }
    FSample = nullptr;
    FSampleBytes = FConsumed = 0;
    off_t frame = 0;
    unsigned char *audio = nullptr;
    size_t got = 0;
    const int result = mpg123_decode_frame(FDecoder, &frame, &audio, &got);
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
      break; // the decoder has no more: the clip has ended
    FSample = audio;
    FSampleBytes = got;
  }
  buffer = nullptr;
  bytes = 0;
}

bool TWMIn::SeekToFrame(int64_t &frame) {
  if (!FInUse || !FDecoder)
    return false;
  // The partly handed-out frame is dropped so the next DoRead decodes from the new sample
  // position.
  if (mpg123_seek(FDecoder, off_t(frame), SEEK_SET) < 0)
    return false;
  FSample = nullptr;
  FSampleBytes = FConsumed = 0;
  return true;
}

void TMP3In::OpenSource() {
  std::lock_guard<std::recursive_mutex> lock(FSourceLock);
  // Taken before the base call because a reopen returns there early, so the padding is added once.
  const bool first = FSourceOpenCount == 0;
  TWMIn::OpenSource();
  if (first && FSourceValid && FTotalBytes > 0) {
    // A third of a second: at 44100 Hz 16-bit stereo, 14700 frames and 58800 bytes.
    FFrameCount += FSourceRate / 3;
    FTotalBytes += int64_t(FSourceBits / 8) * FSourceChannels * (FSourceRate / 3);
  }
}
