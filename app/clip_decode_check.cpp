#include "app/clip_decode_check.h"

#include "audio/mp3_in.h"

QString ClipDecodeError(QIODevice &clip) {
  clip.seek(0);
  TMP3In probe;
  probe.AttachStream(&clip);
  probe.InSampleRate(); // opens the source, which decodes it once through
  const QString error = probe.DecodeError();
  probe.AttachStream(nullptr);
  clip.seek(0);
  return error;
}
