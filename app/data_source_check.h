#pragma once

#include "data/odbc_connection.h"

#include <QString>

// The connection string the program builds from the setting DataSource (one ODBC data
// source name or several separated by commas).
QString ProgramConnectionString(const QString &dataSource);

// Why the program cannot switch to the data source: a name refused for its characters, no
// name at all, or the driver's reason when a test connection fails (each name of a list is
// tried, as the program's connection does). Empty when a test connection succeeds; it is
// closed again at once.
QString DataSourceFailure(const QString &dataSource, const ConnectionTimeouts &timeouts);

// The boxes of the save action when DataSource has changed: %1 is the new data source.
inline const QString kDataSourceSwitchedMessage =
    QStringLiteral("Připojeno ke zdroji dat ODBC \"%1\"; nahrávky i počty se berou z něj.");
// %1 the refused data source, %2 the one still in use, %3 the reason.
inline const QString kDataSourceKeptMessage =
    QStringLiteral("Zdroj dat ODBC \"%1\" nelze použít; platí dál \"%2\" a ostatní nastavení "
                   "bylo uloženo.\nDůvod: %3");
