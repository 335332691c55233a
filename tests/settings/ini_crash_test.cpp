#include "data/cp1250.h"
#include "settings/ini_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

// A save loop killed at random moments must always leave a whole INI file: the comments and
// the foreign section as they were, and every value a complete 10,000-letter run.
TEST(IniCrash, KillingASaveNeverLeavesADamagedFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Hlasatel.ini");
  const QByteArray head = toCp1250(QString::fromUtf8("; Nastavení výdeje\r\n[Setup]\r\n"));
  const QByteArray foreign = toCp1250(QString::fromUtf8("[Cizí sekce]\r\nKlíč=hodnota\r\n"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(head + "KusPolF=start\r\n\r\n" + foreign);
  }

  QRandomGenerator random(20261212);
  int killed = 0;
  for (int round = 0; round < 25; ++round) {
    QProcess loop;
    loop.start(QStringLiteral(SETTINGS_SAVE_LOOP), {path});
    ASSERT_TRUE(loop.waitForReadyRead(10000)) << "the save loop did not start";
    QThread::usleep(random.bounded(20000));
    loop.kill();
    ASSERT_TRUE(loop.waitForFinished(10000));
    killed += loop.exitStatus() == QProcess::CrashExit;

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "round " << round;
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith(head)) << "round " << round;
    ASSERT_TRUE(bytes.endsWith(foreign)) << "round " << round;
    const IniFile ini(path);
    for (const char *key : {"KusPolF", "Format", "VydFormat", "Filt", "SQLF"}) {
      const QString value = ini.ReadString("Setup", key, QString());
      ASSERT_EQ(value.size(), 10000) << key << " in round " << round;
      ASSERT_EQ(value, QString(value[0]).repeated(10000)) << key << " in round " << round;
    }
  }
  EXPECT_GT(killed, 0);
}
