// Recording a clip from the capture device into an MP3 file, storing it into the voice table
// and playing it back: ALSA file PCMs, LAME, the test database.
#include "app/udata.h"
#include "app/ufmain.h"
#include "data_module_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

namespace {

using VoiceLibraryTest = DataModuleTest;

// Waits (bounded) until the file has grown to at least `bytes`.
bool WaitForFileSize(const QString &path, qint64 bytes, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (QFileInfo(path).size() < bytes) {
    if (timer.elapsed() > timeoutMs)
      return false;
    QThread::msleep(20);
  }
  return true;
}

TEST_F(VoiceLibraryTest, RecordedClipIsStoredAndPlaysFromTheGrid) {
  // A tone then silence from the microphone; the "kolac" tone, to be recognised on playback.
  capture->setCaptureSource(TonePcm(CanteenWorld::Tones()["kolac"], 500, 2) +
                            QByteArray(44100 * 4 * 3, '\0'));
  Tdat dat;
  TfMain window(dat);
  window.show();
  ASSERT_TRUE(dat.qVoice.Locate("Ident", "jizvydano", loCaseInsensitive));

  // A name with a folder is recorded there, wherever the program folder is.
  QTemporaryDir elsewhere;
  const QString file = QDir(elsewhere.path()).filePath("novy.mp3");
  window.cbFileName->setEditText(file);
  window.actRec->trigger();
  EXPECT_TRUE(dat.MP3Out1.Running());
  // A second start is refused; the running recording goes on into its own file.
  window.cbFileName->setEditText(home.filePath("other.mp3"));
  window.actRec->trigger();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Component is Busy");
  EXPECT_TRUE(dat.MP3Out1.Running());

  // A second and a half at 320 kbit/s.
  EXPECT_TRUE(WaitForFileSize(file, 60000, 20000)) << dat.MP3Out1.ErrorText().toStdString();
  window.actStopExecute();
  EXPECT_FALSE(dat.MP3Out1.Running());
  EXPECT_EQ(dat.MP3Out1.ErrorText(), QString());
  EXPECT_FALSE(QFile::exists(home.filePath("other.mp3")));
  window.actStopExecute(); // nothing records: returns at once

  window.cbFileName->setEditText(file);
  window.actSaveExecute();
  EXPECT_EQ(world.value("select length(snd) from tsnd where snd_id = 9004"),
            QString::number(QFileInfo(file).size()));
  capture->clear();
  window.dbgVoiceDblClick();
  // The recorded tone first; the level stage leaves an offset after it whose drop at the
  // clip's end may count as a further sound.
  const QStringList heard = clipsHeard();
  EXPECT_EQ(heard.value(0), "kolac") << heard.join(' ').toStdString();
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

} // namespace
