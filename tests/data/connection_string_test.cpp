// What the program sends to the driver: timeouts added to the connection string, and no
// connection without a named data source.
#include "data/odbc_connection.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectionStringTest, TimeoutsAreAddedUnlessTheStringSetsThem) {
  const ConnectionTimeouts timeouts{4, 6, 7};
  const struct {
    const char *given, *sent;
  } cases[] = {
      {"DSN=canteen", "DSN=canteen;CONN_TIMEOUT=4;READ_TIMEOUT=6;WRITE_TIMEOUT=7"},
      {"DSN=canteen;", "DSN=canteen;CONN_TIMEOUT=4;READ_TIMEOUT=6;WRITE_TIMEOUT=7"},
      {"DSN=slow;read_timeout=30", "DSN=slow;read_timeout=30;CONN_TIMEOUT=4;WRITE_TIMEOUT=7"},
      {"DSN=x;CONN_TIMEOUT=1;READ_TIMEOUT=2;WRITE_TIMEOUT=3",
       "DSN=x;CONN_TIMEOUT=1;READ_TIMEOUT=2;WRITE_TIMEOUT=3"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(WithTimeouts(QString::fromUtf8(c.given), timeouts), QString::fromUtf8(c.sent))
        << c.given;
}

TEST(ConnectionStringTest, OnlyANamedDataSourceOrDriverConnects) {
  const struct {
    const char *text;
    bool names;
  } cases[] = {
      {"DSN=canteen", true},
      {"dsn = canteen ;UID=x", true},
      {"DRIVER=MariaDB;SERVER=db", true},
      {"FILEDSN=/etc/canteen.dsn", true},
      {"DSN=", false}, // unixODBC would take its default data source
      {"DSN= ;UID=root", false},
      {"UID=root;PWD=x", false},
      {"", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(NamesDataSource(QString::fromUtf8(c.text)), c.names) << c.text;
}

} // namespace
