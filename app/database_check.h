#pragma once

#include <QString>
#include <cstdio>

// What `hlasatel --check-database` ends with.
enum DatabaseCheckExit { kIndexesPresent = 0, kIndexesMissing = 1, kDatabaseUnreachable = 2 };

// Connects to the data source that the settings file's DataSource names, as the counter does,
// and writes to out which indexes the program's queries would use and the database lacks,
// with the SQL that adds each; why the database could not be asked goes to err. Only reads:
// the database is never changed.
DatabaseCheckExit CheckDatabase(const QString &iniFile, std::FILE *out, std::FILE *err);
