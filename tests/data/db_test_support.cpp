/*
 * Builds the test connection from HLASATEL_DB_DSN and makes it the program's DefaultConnection,
 * sends logs to a private folder for each test, and wraps the test in a transaction when rollback
 * is on; TearDown undoes these steps in reverse order.
 */
#include "data/db_test_support.h"

#include "data/ado_query_x.h"
#include "data/log_file.h"

#include <QFile>

QString TestConnectionString() {
  return QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=%1")
      .arg(RequiredEnv("HLASATEL_DB_DSN"));
}

void DbTest::SetUp() {
  connection = std::make_unique<TADOConnectionX>(TestConnectionString());
  DefaultConnection = connection.get();
  logDir = logs.path() + QStringLiteral("/LOGS");
  SetLogFolder(logDir);
  if (rollback_)
    connection->execute(QStringLiteral("START TRANSACTION"));
}

void DbTest::TearDown() {
  // ROLLBACK is skipped when the connection is closed, for example after a test has killed it,
  // because there is no transaction left to undo.
  if (rollback_ && connection->isOpen())
    connection->execute(QStringLiteral("ROLLBACK"));
  DefaultConnection = nullptr;
  SetLogFolder({});
}

QString DbTest::logText(const QString &name) const {
  QFile file(logDir + QLatin1Char('/') + name + QStringLiteral(".log"));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll());
}

QString DbTest::scalar(const QString &sql) {
  const ResultSet result = connection->query(sql);
  // An empty result gives "<no row>" rather than throwing, so a failed comparison prints readable
  // text.
  if (result.rows.empty() || result.rows[0].empty())
    return QStringLiteral("<no row>");
  return ValueText(result.rows[0][0]);
}
