#pragma once

#include "data/format.h"

#include <QString>

// The program's connection string for the setting DataSource (one data source or several,
// separated by commas).
inline QString ProgramConnectionString(const QString &dataSource) {
  return Format(QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=%0:s"),
                {dataSource});
}
