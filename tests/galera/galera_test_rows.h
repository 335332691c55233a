#pragma once

#include "data/odbc_connection.h"

#include <QString>

// Rows a cluster test adds to the canteen of the galera service for itself, one key range
// per test so that the fixture's rows stay as loaded: ordered meals of diner 1 for today and
// buffet sales on today's receipt 1, none handed out yet.
struct TestRows {
  int firstKey;
  int count;

  void insert(OdbcConnection &connection) const;
  void remove(OdbcConnection &connection) const;
};

// The outcome of one mark: the rows it changed, or the error it failed with.
struct MarkResult {
  qint64 changed = -1;
  int nativeError = 0;
  QString sqlState;

  bool changedOne() const { return changed == 1; }
  // The other node committed the same row first: Galera's certification failed this one.
  bool certificationConflict() const {
    return nativeError == 1213 || sqlState == QLatin1String("40001");
  }
};

// Runs a mark text of the canteen's commands for one row key, its key filled in as the
// program fills it (a "%0:d" placeholder or a bound "?" marker).
MarkResult Mark(OdbcConnection &connection, const QString &markText, int key);
