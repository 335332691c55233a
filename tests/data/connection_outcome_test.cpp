// The connection tells its outcome observer how every statement went: once per call, an empty
// text when it ran and the error's message when it failed, connecting included.
#include "data/ado_connection_x.h"
#include "data/db_test_support.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using ConnectionOutcomeTest = DbTest;

TEST_F(ConnectionOutcomeTest, EveryCallIsReportedOnceAsItWent) {
  TADOConnectionX refused(
      QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=a;PORT=1"));
  const struct {
    const char *name;
    TADOConnectionX &on;
    std::function<void(TADOConnectionX &)> call;
    const char *failure; // in the reported message; null: it ran
  } cases[] = {
      {"query", *connection, [](auto &c) { c.query("select 1"); }, nullptr},
      {"execute", *connection, [](auto &c) { c.execute("set @outcome = 1"); }, nullptr},
      {"bad query", *connection, [](auto &c) { c.query("select * from no_such_table"); },
       "no_such_table"},
      {"bad command", *connection, [](auto &c) { c.execute("no such command"); },
       "no such command"},
      {"refused data source", refused, [](auto &c) { c.query("select 1"); }, "a;PORT=1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QStringList reported;
    c.on.setOutcomeObserver([&](const QString &failure) { reported << failure; });
    if (c.failure)
      EXPECT_THROW(c.call(c.on), EDatabaseError);
    else
      EXPECT_NO_THROW(c.call(c.on));
    c.on.setOutcomeObserver({});
    ASSERT_EQ(reported.size(), 1);
    if (c.failure)
      EXPECT_TRUE(reported[0].contains(QLatin1String(c.failure))) << reported[0].toStdString();
    else
      EXPECT_EQ(reported[0], QString());
  }
}

} // namespace
