#include "display/display_pok.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

// The monitor program as the demo runs it: it makes its own pty, the display driver writes the
// greeting there, and the monitor's final screen and raw log show what arrived.
TEST(DisplayMonitor, ShowsTheGreetingWrittenByTheDriver) {
  QTemporaryDir dir;
  const QString rawLog = dir.filePath("raw.bin");
  const QString link = dir.filePath("display");
  QProcess monitor;
  monitor.start(HLASATEL_DISPLAY_MONITOR,
                {"--no-live", "--final", "--raw-log", rawLog, "--link", link});
  ASSERT_TRUE(monitor.waitForStarted(5000));
  ASSERT_TRUE(monitor.waitForReadyRead(5000));
  const QString port = QString::fromLocal8Bit(monitor.readLine()).trimmed();
  EXPECT_EQ(port, link);

  TDisplayPok display;
  display.SetPort(port);
  display.WriteLine(1, "VOXTEC", daCenter, true);
  display.WriteLine(2, "Hlasatel", daCenter, true);
  ASSERT_TRUE(display.Connected());
  display.Close();

  const QByteArray expected("\x0c\x1bl\x01\x01\x18\x1bl\x08\x01VOXTEC"
                            "\x1bl\x01\x02\x18\x1bl\x07\x02Hlasatel");
  QElapsedTimer timer;
  timer.start();
  while (QFile(rawLog).size() < expected.size() && timer.elapsed() < 5000)
    QThread::msleep(10);
  monitor.terminate();
  ASSERT_TRUE(monitor.waitForFinished(5000));
  EXPECT_EQ(monitor.exitCode(), 0) << monitor.readAllStandardError().toStdString();

  EXPECT_EQ(monitor.readAllStandardOutput(), "       VOXTEC       \n      Hlasatel      \n");
  QFile raw(rawLog);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  EXPECT_EQ(raw.readAll(), expected);
  EXPECT_FALSE(QFile::exists(link)); // the monitor cleans up after itself
}
