/*
 * Builds the program's ODBC connection string and tests a data source by opening a connection of
 * its own.
 */
#include "app/data_source_check.h"

#include "data/ado_connection_x.h"
#include "data/error.h"
#include "data/format.h"

QString ProgramConnectionString(const QString &dataSource) {
  return Format(QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=%0:s"),
                {dataSource});
}

QString DataSourceFailure(const QString &dataSource, const ConnectionTimeouts &timeouts) {
  TADOConnectionX probe(ProgramConnectionString(dataSource));
  probe.setTimeouts(timeouts);
  try {
    probe.Open(); // a refused name fails here with DataSourceRefusal's reason
  } catch (const Error &e) {
    // Any Error from opening becomes the returned reason; a successful open returns an empty
    // string.
    return e.message();
  }
  return {};
}
