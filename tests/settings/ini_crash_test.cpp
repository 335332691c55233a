#include "data/cp1250.h"
#include "settings/ini_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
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

  // The soak script runs many more rounds (HLASATEL_INI_CRASH_ROUNDS) and reads the summary.
  const int rounds = qEnvironmentVariableIsSet("HLASATEL_INI_CRASH_ROUNDS")
                         ? qEnvironmentVariableIntValue("HLASATEL_INI_CRASH_ROUNDS")
                         : 25;
  // What is wrong with the file after a killed save; empty when it is whole.
  const auto damage = [&](const QByteArray &bytes) -> QString {
    if (!bytes.startsWith(head))
      return QStringLiteral("the head is lost");
    if (!bytes.endsWith(foreign))
      return QStringLiteral("the foreign section is lost");
    const IniFile ini(path);
    for (const char *key : {"KusPolF", "Format", "VydFormat", "Filt", "SQLF"}) {
      const QString value = ini.ReadString("Setup", key, QString());
      if (value.size() != 10000 || value != QString(value[0]).repeated(10000))
        return QStringLiteral("%1 is cut or mixed").arg(QLatin1String(key));
    }
    return {};
  };

  QRandomGenerator random(20261212);
  int killed = 0, damaged = 0;
  for (int round = 0; round < rounds; ++round) {
    QProcess loop;
    loop.start(QStringLiteral(SETTINGS_SAVE_LOOP), {path});
    ASSERT_TRUE(loop.waitForReadyRead(10000)) << "the save loop did not start";
    QThread::usleep(random.bounded(20000));
    loop.kill();
    ASSERT_TRUE(loop.waitForFinished(10000));
    killed += loop.exitStatus() == QProcess::CrashExit;

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "round " << round;
    const QString wrong = damage(file.readAll());
    EXPECT_TRUE(wrong.isEmpty()) << wrong.toStdString() << " in round " << round;
    damaged += !wrong.isEmpty();
  }
  std::printf("ini kill test: %d rounds, %d killed mid-run, %d damaged files\n", rounds, killed,
              damaged);
  EXPECT_GT(killed, 0);
}
