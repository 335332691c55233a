/*
 * Checks the indexes of the database named by the ini file's DataSource and maps the outcome to an
 * exit code, printing the report to out and errors to err. An empty DataSource is rejected before
 * any connection; an Error from the check also counts as unreachable.
 */
#include "app/database_check.h"

#include "app/data_source_check.h"
#include "data/ado_connection_x.h"
#include "data/error.h"
#include "data/index_check.h"
#include "settings/ini_file.h"

DatabaseCheckExit CheckDatabase(const QString &iniFile, std::FILE *out, std::FILE *err) {
  const QString dataSource = IniFile(iniFile)
                                 .value(QStringLiteral("Setup"), QStringLiteral("DataSource"))
                                 .value_or(QString());
  TADOConnectionX connection(ProgramConnectionString(dataSource));
  if (!NamesDataSource(connection.odbcConnectionString())) {
    std::fprintf(err, "hlasatel: no data source: DataSource in %s is empty\n", qPrintable(iniFile));
    return kDatabaseUnreachable;
  }
  try {
    const IndexReport report = CheckDatabaseIndexes(connection);
    std::fprintf(out, "%s", qUtf8Printable(report.text));
    // Any missing index gives kIndexesMissing; otherwise kIndexesPresent.
    return report.missing.empty() ? kIndexesPresent : kIndexesMissing;
  } catch (const Error &error) {
    std::fprintf(err, "hlasatel: the database could not be checked: %s\n",
                 qUtf8Printable(error.message()));
    return kDatabaseUnreachable;
  }
}
