#include "sound_capture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The capture and the tone detector are what the end-to-end checks rest on: two tone clips
// played through the default device with the system's own player come back in order.
TEST(SoundCapture, TonesPlayedThroughDefaultDeviceComeBackInOrder) {
  SoundCapture capture;
  QTemporaryDir dir;
  for (int f : {523, 880, 523}) {
    const QString name = dir.filePath(QString::number(f) + ".mp3");
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ToneMp3(f));
    file.close();
    QProcess play;
    play.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    play.start("sh",
               {"-c", "mpg123 -q -s '" + name + "' | aplay -q -t raw -f S16_LE -r 44100 -c 1"});
    ASSERT_TRUE(play.waitForFinished(20000));
    ASSERT_EQ(play.exitCode(), 0) << play.readAllStandardError().toStdString();
  }
  const auto streams = SplitWavStreams(capture.received());
  ASSERT_EQ(streams.size(), 3u);
  EXPECT_EQ(streams[0].sampleRate, 44100);
  EXPECT_EQ(DetectTones(streams, {523, 660, 880}), (std::vector<int>{523, 880, 523}));
}

} // namespace
