#pragma once

#include "data/odbc_connection.h"

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

// An index the program's queries look rows up by: its table, its columns in order, the name
// it is created under and which query needs it.
struct IndexNeed {
  QString table;
  QStringList columns;
  QString name;
  QString usedBy;
};

// The indexes of one database: per table (lower case), the column list of every index
// (primary key included), each in index order.
using TableIndexes = std::map<QString, std::vector<QStringList>>;

// Every lookup of the announcement, the marks and the counts that would otherwise scan a
// table.
const std::vector<IndexNeed> &IndexesTheQueriesUse();

// The needs no index serves: an index serves a need when its leading columns are the
// need's columns in the same order (names compared without regard to case).
std::vector<IndexNeed> MissingIndexes(const std::vector<IndexNeed> &needs,
                                      const TableIndexes &indexes);

// "CREATE INDEX <name> ON <table> (<columns>)".
QString CreateIndexSql(const IndexNeed &need);

// The indexes of the connection's current database, read from information_schema.
TableIndexes ReadTableIndexes(OdbcConnection &connection);

// What the database check found.
struct IndexReport {
  std::vector<IndexNeed> missing;
  QString text; // for the operator: each missing index with the SQL that adds it
};

// Reads the current database's indexes and reports the ones the queries would use that are
// missing. Only reads: the database is left as it was. Throws the connection's errors.
IndexReport CheckDatabaseIndexes(OdbcConnection &connection);
