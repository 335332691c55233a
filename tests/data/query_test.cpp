#include "data/ado_query_x.h"
#include "data/db_test_support.h"

#include "common/test_support.h"

#include <gtest/gtest.h>

namespace {

class QueryTest : public ::testing::Test {
protected:
  void SetUp() override {
    connection = TestConnection();
    DefaultConnection = connection.get();
    LogDir = logs.path() + QStringLiteral("/LOGS");
  }
  void TearDown() override { DefaultConnection = nullptr; }

  QTemporaryDir logs;
  std::unique_ptr<TADOConnectionX> connection;
  RecordingMessageBoxes boxes;
};

TEST_F(QueryTest, OpensTheVoiceTableInIdentOrder) {
  TADOQueryObedo qVoice(QStringLiteral("qVoice"));
  qVoice.SetSQL(
      {QStringLiteral("select *"), QStringLiteral("from tsnd"), QStringLiteral("order by ident")});
  qVoice.OpenLogged();
  ASSERT_TRUE(qVoice.Active()) << qVoice.ErrMsg().toStdString();
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(qVoice.RecordCount(), 16);
  EXPECT_EQ(qVoice.FieldAsString(QStringLiteral("IDENT")), QStringLiteral("1"));
  EXPECT_TRUE(qVoice.Locate(QStringLiteral("ident"), QStringLiteral("RIZEK"), loCaseInsensitive));
  EXPECT_EQ(qVoice.FieldAsInteger(QStringLiteral("Snd_Id")), 3);
  EXPECT_TRUE(qVoice.CanModify());
}

} // namespace
