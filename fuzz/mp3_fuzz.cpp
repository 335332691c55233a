// Clip bytes from the voice table through the MP3 clip source, pulled to the end as the sound
// output would pull them. Anything opens (data that cannot be played as an empty input, with
// its reason), and the decoded length stays within what any MP3 stream of that size can hold.
#include "audio/mp3_in.h"
#include "fuzz/fuzz_input.h"

#include <QBuffer>

namespace {

// Far beyond the densest MP3 (a 1152-sample frame of 8 channels of 32-bit samples in a
// frame of a few dozen bytes): an input that decodes to more never ends.
constexpr qint64 kMaxPcmPerInputByte = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QBuffer stream;
  stream.setData(reinterpret_cast<const char *>(data), qsizetype(size));
  stream.open(QIODevice::ReadOnly);
  TMP3In in;
  in.SetFileName(QStringLiteral(" "));
  in.AttachStream(&stream);
  in.Open();
  const qint64 limit = (qint64(size) + 1) * kMaxPcmPerInputByte;
  qint64 total = 0;
  ForEachPiece(in, 32768, [&](const uint8_t *piece, uint32_t bytes) {
    Require(piece != nullptr, "data without a buffer");
    total += bytes;
    Require(total <= limit, "the clip decodes without end");
  });
  Require(in.Playable() || total == 0, "a clip that cannot be played gave sound");
  in.Close();
  return 0;
}
