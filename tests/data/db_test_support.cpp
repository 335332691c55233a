#include "data/db_test_support.h"

#include "common/test_support.h"

QString TestConnectionString() {
  return QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=%1")
      .arg(RequiredEnv("HLASATEL_DB_DSN"));
}

std::unique_ptr<TADOConnectionX> TestConnection() {
  return std::make_unique<TADOConnectionX>(TestConnectionString());
}
