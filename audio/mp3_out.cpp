/*
 * Encodes 16-bit mono or stereo PCM into an MP3 file with LAME, then appends an ID3v1 block and,
 * when TagLib's C library loads at run time, writes ID3v2 tags. BeginOutput creates the file,
 * opens the input and configures the encoder. Each OutputStep fills a chunk of one LAME frame's
 * samples from the input within a time limit, and Encode passes the whole PCM frames on, carrying
 * a split one to the next chunk. EndOutput flushes, patches the VBR header frame at the file's
 * start, appends ID3v1, closes the file, adds ID3v2, resets the input and logs and rethrows any
 * failure.
 */
#include "audio/mp3_out.h"

#include "data/cp1250.h"

#include <QFile>
#include <QLoggingCategory>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <lame/lame.h>

namespace {

// A step hands what it has gathered to the encoder after this long, so that the file keeps
// growing while the stage in front hands out one frame per skipped block.
constexpr auto StepTimeLimit = std::chrono::milliseconds(250);

// TagLib's C interface, loaded when present: recordings are complete without it.
struct TagLibrary {
  using FileNew = void *(*)(const char *);
  using FilePtr = void *(*)(void *);
  using FileBool = int (*)(void *);
  using FileFree = void (*)(void *);
  using TagSetText = void (*)(void *, const char *);
  using TagSetNumber = void (*)(void *, unsigned int);
  using SetEncoding = void (*)(int);

  // Set only when every symbol resolved; the && chain stops at the first missing one and leaves
  // later pointers null, so callers check loaded rather than single pointers.
  bool loaded = false;
  SetEncoding setDefaultTextEncoding = nullptr;
  FileNew fileNew = nullptr;
  FilePtr fileTag = nullptr;
  FileBool fileIsValid = nullptr;
  TagSetText setTitle = nullptr, setArtist = nullptr, setAlbum = nullptr, setGenre = nullptr;
  TagSetNumber setYear = nullptr, setTrack = nullptr;
  FileBool fileSave = nullptr;
  FileFree fileFree = nullptr;
};

template <typename T> bool Resolve(void *handle, const char *name, T &function) {
  function = reinterpret_cast<T>(dlsym(handle, name));
  return function != nullptr;
}

// The function-local static loads the library once, on first use, under the shared load lock;
// every later call returns the same table, with loaded false when the library is absent.
const TagLibrary &Tags() {
  static const TagLibrary library = [] {
    std::lock_guard<std::mutex> lock(LibraryLoadLock());
    TagLibrary lib;
    void *handle = dlopen("libtag_c.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
      return lib;
    lib.loaded =
        Resolve(handle, "taglib_id3v2_set_default_text_encoding", lib.setDefaultTextEncoding) &&
        Resolve(handle, "taglib_file_new", lib.fileNew) &&
        Resolve(handle, "taglib_file_tag", lib.fileTag) &&
        Resolve(handle, "taglib_file_is_valid", lib.fileIsValid) &&
        Resolve(handle, "taglib_tag_set_title", lib.setTitle) &&
        Resolve(handle, "taglib_tag_set_artist", lib.setArtist) &&
        Resolve(handle, "taglib_tag_set_album", lib.setAlbum) &&
        Resolve(handle, "taglib_tag_set_genre", lib.setGenre) &&
        Resolve(handle, "taglib_tag_set_year", lib.setYear) &&
        Resolve(handle, "taglib_tag_set_track", lib.setTrack) &&
        Resolve(handle, "taglib_file_save", lib.fileSave) &&
        Resolve(handle, "taglib_file_free", lib.fileFree);
    // The library stays loaded for the life of the process.
    return lib;
  }();
  return library;
}

// Text is converted to code page 1250 and cut to size bytes; shorter text leaves the rest of the
// field as the block's zeros, and nothing is written past the field.
void PutField(QByteArray &block, int at, int size, const QString &text) {
  const QByteArray bytes = toCp1250(text).left(size);
  std::memcpy(block.data() + at, bytes.constData(), size_t(bytes.size()));
}

} // namespace

int BitRateKbps(TMP3BitRate rate) {
  static const int kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 192, 224, 256, 320};
  // The first entry is 0 kbps, and any value past mbr320 also gives 0.
  return rate <= mbr320 ? kbps[rate] : 0;
}

QByteArray Id3v1Block(const TId3v1Tags &tags) {
  // A fixed 128-byte block: "TAG", title, artist and album at 3, 33 and 63 (30 bytes each), year
  // at 93 (4), comment at 97 (30); the last byte stays 0.
  QByteArray block(128, '\0');
  std::memcpy(block.data(), "TAG", 3);
  PutField(block, 3, 30, tags.Value(QStringLiteral("title")));
  PutField(block, 33, 30, tags.Value(QStringLiteral("artist")));
  PutField(block, 63, 30, tags.Value(QStringLiteral("album")));
  const QString year = tags.Value(QStringLiteral("year")).trimmed();
  bool number = false;
  const int value = year.toInt(&number);
  // The year is written only as a non-zero 4-character number: "1999" is kept, while "99", "0000"
  // or "n/a" leave the field zero.
  if (number && value != 0 && year.size() == 4)
    PutField(block, 93, 4, year);
  PutField(block, 97, 30, tags.Value(QStringLiteral("comment")));
  return block;
}

// Tags() here loads TagLib when the first output object is built, not at the end of a recording.
TMP3Out::TMP3Out(QObject *owner) : TAuTaggedFileOut(owner) { Tags(); }

TMP3Out::~TMP3Out() { ShutdownWorker(); }

bool TMP3Out::TagLibraryLoaded() { return Tags().loaded; }

void TMP3Out::BeginOutput() {
  if (FFileName.isEmpty())
    throw EAuException(QStringLiteral("File name is not assigned."));
  CreateFile();
  TAuInput *input = Input();
  if (!input)
    throw EAuException(QStringLiteral("Input is not assigned"));
  input->Open();
  // Set as soon as Open succeeds, so EndOutput resets the input even when a format check below
  // throws.
  FInputOpened = true;
  if (input->InBitsPerSample() != 16)
    throw EAuException(QStringLiteral("Only 16-bit input can be encoded"));

  FChannels = input->InChannels();
  if (FChannels != 1 && FChannels != 2)
    throw EAuException(QStringLiteral("Only mono or stereo soures are supported."));
  lame_global_flags *gf = lame_init();
  if (!gf)
    throw EAuException(QStringLiteral("LAME Error: -1"));
  lame_set_in_samplerate(gf, int(input->InSampleRate()));
  // 0 lets LAME choose the output rate.
  lame_set_out_samplerate(gf, 0);
  lame_set_num_channels(gf, int(FChannels));
  // Mono input always encodes as MONO; for stereo, dual becomes the stereo mode and other modes
  // are passed by their numeric value.
  MPEG_mode mode = FChannels == 1 ? MONO : MPEG_mode(FMode == mmDual ? mmStereo : FMode);
  lame_set_mode(gf, mode);
  lame_set_brate(gf, BitRateKbps(FBitRate));
  lame_set_error_protection(gf, FCRC);
  lame_set_copyright(gf, 0);
  lame_set_original(gf, FOriginal);
  lame_set_bWriteVbrTag(gf, FEnableVBR);
  if (FEnableVBR) {
    const int average = BitRateKbps(FAverageBitrate);
    // An average bitrate selects ABR around it; without one, vbr_rh is used with FVBRQuality.
    lame_set_VBR(gf, average != 0 ? vbr_abr : vbr_rh);
    lame_set_VBR_q(gf, FVBRQuality);
    if (average != 0)
      lame_set_VBR_mean_bitrate_kbps(gf, average);
    if (FMaximumBitrate != mbrAuto)
      lame_set_VBR_max_bitrate_kbps(gf, BitRateKbps(FMaximumBitrate));
  }
  lame_set_disable_reservoir(gf, !FEnableBitReservoir);
  lame_set_strict_ISO(gf, FStrictISO);
  const int code = lame_init_params(gf);
  if (code != 0) {
    lame_close(gf);
    // The file stays behind, empty.
    CloseFile();
    throw EAuException(QStringLiteral("LAME Error: ") + QString::number(code));
  }
  FEncoder = gf;
  FFrameBytes = FChannels * 2;
  // lame_get_framesize counts samples per channel: 1152 for stereo makes a 2304-sample, 4608-byte
  // chunk.
  const uint32_t samplesPerChunk = uint32_t(lame_get_framesize(gf)) * FChannels;
  FChunkBytes = samplesPerChunk * 2;
  FChunk.assign(FChunkBytes, 0);
  // The worst case LAME documents for one call, plus what a flush adds.
  FMp3Buffer.assign(samplesPerChunk * 5 / 4 + 7200, 0);
  FPending = 0;
}

void TMP3Out::WriteOut(const uint8_t *data, int bytes) {
  if (bytes <= 0)
    return;
  if (FStream->write(reinterpret_cast<const char *>(data), bytes) != bytes)
    throw EAuException(QStringLiteral("Error writing down mp3 file"));
}

void TMP3Out::Encode(uint32_t bytes) {
  // Only whole frames go to LAME: in stereo (4-byte frames) 4610 bytes send 1152 frames and keep 2
  // bytes pending.
  const uint32_t whole = bytes / FFrameBytes * FFrameBytes;
  const int frames = int(whole / FFrameBytes);
  auto *pcm = reinterpret_cast<short *>(FChunk.data());
  // Mono uses the non-interleaved call with only a left buffer, stereo the interleaved one; both
  // count frames, not samples.
  const int produced =
      FChannels == 1 ? lame_encode_buffer(FEncoder, pcm, nullptr, frames, FMp3Buffer.data(),
                                          int(FMp3Buffer.size()))
                     : lame_encode_buffer_interleaved(FEncoder, pcm, frames, FMp3Buffer.data(),
                                                      int(FMp3Buffer.size()));
  if (produced < 0)
    throw EAuException(QStringLiteral("LAME Error: ") + QString::number(produced));
  WriteOut(FMp3Buffer.data(), produced);
  // A part frame waits for its rest at the start of the next chunk.
  FPending = bytes - whole;
  if (FPending)
    std::memmove(FChunk.data(), FChunk.data() + whole, FPending);
}

bool TMP3Out::OutputStep(bool Abort) {
  if (Abort)
    return false;
  TAuInput *input = Input();
  const auto deadline = std::chrono::steady_clock::now() + StepTimeLimit;
  // Filling starts after the part-frame bytes Encode moved to the chunk's front.
  uint32_t filled = FPending;
  bool ended = false;
  // Stops on a full chunk, the input's end, a stop request or the 250 ms deadline; whatever was
  // gathered is still encoded.
  while (filled < FChunkBytes) {
    uint8_t *buffer = nullptr;
    uint32_t bytes = FChunkBytes - filled;
    input->Read(buffer, bytes);
    if (bytes == 0) {
      ended = true;
      break;
    }
    std::memcpy(FChunk.data() + filled, buffer, bytes);
    filled += bytes;
    // A Stop must not wait for the rest of the chunk.
    if (StopRequested() || std::chrono::steady_clock::now() >= deadline)
      break;
  }
  // Only the pending bytes and an ended input means nothing new: the run ends without encoding. A
  // last chunk that got new bytes is encoded first, then false ends the run.
  if (filled == FPending && ended)
    return false;
  Encode(filled);
  return !ended;
}

void TMP3Out::EndOutput() {
  QString failure;
  if (FEncoder) {
    try {
      // A failing write here is caught, so the file is still closed and the encoder released
      // below.
      const int produced = lame_encode_flush(FEncoder, FMp3Buffer.data(), int(FMp3Buffer.size()));
      WriteOut(FMp3Buffer.data(), produced);
      if (FEnableVBR) {
        // The header frame reserved at the start now gets the run's figures.
        const size_t size = lame_get_lametag_frame(FEncoder, FMp3Buffer.data(), FMp3Buffer.size());
        const qint64 end = FStream->pos();
        // The header is overwritten at offset 0 and the position returns to the end so ID3v1
        // follows the audio; if the seek fails the reserved frame stays as written.
        if (size > 0 && FStream->seek(0)) {
          WriteOut(FMp3Buffer.data(), int(size));
          FStream->seek(end);
        }
      }
      const QByteArray tag = Id3v1Block(FId3v1Tags);
      WriteOut(reinterpret_cast<const uint8_t *>(tag.constData()), int(tag.size()));
    } catch (const Error &e) {
      failure = e.message();
    }
  }
  // Closed before TagLib opens the file by name for ID3v2.
  CloseFile();
  if (FEncoder) {
    lame_close(FEncoder);
    FEncoder = nullptr;
    FChunk.clear();
    FChunk.shrink_to_fit();
    FMp3Buffer.clear();
    FMp3Buffer.shrink_to_fit();
    // ID3v2 is written only when nothing above failed.
    if (failure.isEmpty()) {
      try {
        WriteId3v2Tags();
      } catch (const Error &e) {
        failure = e.message();
      }
    }
  }
  // Reset only when BeginOutput got as far as opening the input.
  if (FInputOpened) {
    FInputOpened = false;
    if (TAuInput *input = Input())
      input->Reset();
  }
  // Nobody is shown a recording's failure; the log keeps it.
  const QString runError = ErrorText();
  if (!runError.isEmpty())
    qWarning("Recording into %s failed: %s", qUtf8Printable(FFileName), qUtf8Printable(runError));
  if (!failure.isEmpty()) {
    qWarning("Recording into %s: %s", qUtf8Printable(FFileName), qUtf8Printable(failure));
    // Thrown only after the encoder, file and input are all released.
    throw EAuException(failure);
  }
}

void TMP3Out::WriteId3v2Tags() {
  const TagLibrary &lib = Tags();
  // With no fields to write, saving would only strip the ID3v1 block appended above.
  if (!lib.loaded || FFileName.isEmpty() || FId3v2Tags.IsEmpty())
    return;
  lib.setDefaultTextEncoding(1); // UTF-16
  void *file = lib.fileNew(QFile::encodeName(FFileName).constData());
  if (!file)
    throw EAuException(QStringLiteral("Failed to write tags"));
  // Frees the TagLib file on every exit, including the throws below.
  struct Release {
    const TagLibrary &lib;
    void *file;
    ~Release() { lib.fileFree(file); }
  } release{lib, file};
  void *tag = lib.fileTag(file);
  if (!lib.fileIsValid(file) || !tag)
    throw EAuException(QStringLiteral("Failed to write tags"));
  // Each toUtf8() temporary lives to the end of its statement, so the pointer stays valid through
  // the call.
  lib.setTitle(tag, FId3v2Tags.Value(QStringLiteral("title")).toUtf8().constData());
  lib.setArtist(tag, FId3v2Tags.Value(QStringLiteral("artist")).toUtf8().constData());
  lib.setAlbum(tag, FId3v2Tags.Value(QStringLiteral("album")).toUtf8().constData());
  lib.setGenre(tag, FId3v2Tags.Value(QStringLiteral("genre")).toUtf8().constData());
  bool number = false;
  const QString year = FId3v2Tags.Value(QStringLiteral("year"));
  // Year and track are set only when they parse as unsigned numbers: "2004" sets 2004, while
  // "3/12" fails and leaves the track unset.
  const uint yearValue = year.toUInt(&number);
  if (!year.isEmpty() && number)
    lib.setYear(tag, yearValue);
  const QString track = FId3v2Tags.Value(QStringLiteral("track"));
  const uint trackValue = track.toUInt(&number);
  if (!track.isEmpty() && number)
    lib.setTrack(tag, trackValue);
  if (!lib.fileSave(file))
    throw EAuException(QStringLiteral("Failed to save tags"));
}
