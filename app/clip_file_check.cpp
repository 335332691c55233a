#include "app/clip_file_check.h"

#include "audio/mp3_in.h"
#include "data/message_box.h"

#include <QFileInfo>

namespace {

// The decoder finds no audio format in data that is not MP3 (a failed recording, a file
// of another kind) and plays it as silence.
bool HoldsMp3Audio(const QString &path) {
  TMP3In probe;
  probe.SetFileName(path);
  probe.InSampleRate(); // opens the source
  return probe.SourceValid();
}

} // namespace

bool CheckClipFile(const QString &path) {
  if (QFileInfo(path).size() == 0) {
    ShowErrorFmt(QStringLiteral("Soubor %0:s je prázdný. Nahrávka zůstala beze změny."), {path});
    return false;
  }
  if (!HoldsMp3Audio(path)) {
    ShowErrorFmt(QStringLiteral("Soubor %0:s není ve formátu MP3. Nahrávka zůstala beze změny."),
                 {path});
    return false;
  }
  return true;
}
