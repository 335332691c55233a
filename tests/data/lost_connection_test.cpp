// The server dies under a running program and comes back: the failing call reports the
// driver's message through the box and the log, and the next call reconnects by itself.
#include "data/ado_query_x.h"
#include "data/db_test_support.h"

#include <gtest/gtest.h>

namespace {

class LostConnectionTest : public DbTest {
protected:
  LostConnectionTest() : DbTest(false) {}
};

TEST_F(LostConnectionTest, NextCallReconnectsAfterTheServerIsBack) {
  ReviveDbAtEnd revive;
  TADOQueryObedo qVoice(QStringLiteral("qVoice"));
  qVoice.SetSQL(
      {QStringLiteral("select *"), QStringLiteral("from tsnd"), QStringLiteral("order by ident")});
  qVoice.OpenLogged();
  ASSERT_TRUE(qVoice.Active());
  const int clips = qVoice.RecordCount();

  ASSERT_TRUE(DbService("kill"));

  // The call that meets the dead connection fails with the driver's message.
  qVoice.OpenLogged();
  EXPECT_FALSE(qVoice.Active());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].kind, mkError);
  EXPECT_EQ(boxes.boxes[0].text, qVoice.ErrMsg());
  EXPECT_TRUE(qVoice.ErrMsg().startsWith(QStringLiteral("[ma-"))) << qVoice.ErrMsg().toStdString();
  EXPECT_TRUE(logText(QStringLiteral("qVoice")).contains(qVoice.ErrMsg()));
  EXPECT_FALSE(connection->isOpen()) << "the dead connection is dropped";

  // While the server is down every call reports it; commands return -1.
  EXPECT_EQ(RunCommand(QStringLiteral("update tsnd set Poz = Poz where snd_id = 1")), -1);
  EXPECT_EQ(boxes.boxes.size(), 2u);
  EXPECT_TRUE(logText(QStringLiteral("G_CommSQL")).contains(boxes.boxes[1].text));

  ASSERT_TRUE(DbService("revive"));

  // Back: the next open succeeds without anything else being done.
  qVoice.OpenLogged();
  ASSERT_TRUE(qVoice.Active()) << qVoice.ErrMsg().toStdString();
  EXPECT_EQ(qVoice.RecordCount(), clips);
  EXPECT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(RunCommand(QStringLiteral("update tsnd set Poz = Poz where snd_id = 1")), 0);
}

} // namespace
