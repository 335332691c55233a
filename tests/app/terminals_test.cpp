// Two serving terminals on one canteen database: two headless programs, each with its own
// program folder and its own sound, reading the same chip at the same moment.
#include "canteen_world.h"
#include "common/test_support.h"
#include "headless_terminal.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(Terminals, OneChipAtTwoTerminalsAtOnceIsNewAtOneAndHandedOutAtTheOther) {
  CanteenWorld world;
  // Counts every connection the server lists, so `before` takes in the world's own and any already
  // open, and the wait below needs two more.
  const auto connections = [&] {
    return world.value("select count(*) from information_schema.processlist").toInt();
  };
  const int before = connections();
  HeadlessTerminal first(RequiredEnv("HLASATEL_DB_DSN")), second(RequiredEnv("HLASATEL_DB_DSN"));
  // Both programs are up once each holds its connection (the voice table is open).
  ASSERT_TRUE(PollUntil([&] { return connections() >= before + 2; }, 20000));
  QThread::msleep(300);

  // Both reads go out back to back, so the two programs look up the same unserved orders at nearly
  // the same moment.
  first.read(CanteenWorld::chipA);
  second.read(CanteenWorld::chipA);

  // The whole phrase for a new read of chip A, each item's ident, count clip and piece word;
  // asHandedOut is the already-handed-out phrase for the same three items.
  const QStringList asNew = {"gulas", "1_v",   "kus_v", "svickova", "2_v",
                             "kusy",  "kolac", "3",     "kusy"};
  const QStringList asHandedOut = {"jizvydano", "gulas",     "jizvydano",
                                   "svickova",  "jizvydano", "kolac"};
  ASSERT_TRUE(PollUntil(
      [&] {
        // Waits until the two together have heard one new and one handed-out announcement, 9 + 6 =
        // 15 clips.
        return first.heard().size() + second.heard().size() >= asNew.size() + asHandedOut.size();
      },
      30000))
      << first.heard().join(' ').toStdString() << " / " << second.heard().join(' ').toStdString();
  QThread::msleep(500); // nothing more comes
  const QStringList a = first.heard(), b = second.heard();
  // Either terminal may win the race, but exactly one announces the chip as new.
  EXPECT_TRUE((a == asNew && b == asHandedOut) || (a == asHandedOut && b == asNew))
      << a.join(' ').toStdString() << " / " << b.join(' ').toStdString();
  // The marks end as 1 and 2 pieces, the counts of a single hand-out, so the second terminal did
  // not add its own.
  EXPECT_EQ(world.value("select group_concat(VydanoKusu order by objednavka_id) from tobjednavky "
                        "where objednavka_id in (9001, 9002)"),
            "1,2");
  EXPECT_EQ(world.value("select vyd from poh where id = 9001"), "1");
}

TEST(Terminals, WithoutASoundDeviceAChipIsServedAndALSAPrintsNothing) {
  CanteenWorld world;
  HeadlessProgram program;
  // An empty file as ALSA_CONFIG_PATH leaves ALSA with no device to open.
  const QString noSound = program.inHome("no-sound.conf"); // defines no device, not even "default"
  QFile conf(noSound);
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  conf.close();
  program.start({"KusPol=0", "Format=#ident# - - #pocet# $ks", "VydFormat=jizvydano - #ident#",
                 "UseDisp=0", "Termid=0", "DispCom=" + program.inHome("no-display"),
                 "DataSource=" + RequiredEnv("HLASATEL_DB_DSN")},
                {"ALSA_CONFIG_PATH=" + noSound}, true);
  program.read(CanteenWorld::chipB);
  EXPECT_TRUE(PollUntil(
      [&] {
        return world.value("select VydanoKusu from tobjednavky where objednavka_id = 9003") == "1";
      },
      20000));
  QThread::msleep(500); // the phrase's clips have been tried
  program.process().terminate();
  ASSERT_TRUE(program.process().waitForFinished(5000));
  const QString errors = program.errors();
  // ALSA's messages must stay off standard error, yet the log below must still hold them.
  EXPECT_FALSE(errors.contains("ALSA")) << errors.toStdString();
  QFile log(program.inHome("LOGS/hlasatel.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString logged = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(logged.contains("ALSA: ")) << "kept beside the first sound failure";
}

} // namespace
