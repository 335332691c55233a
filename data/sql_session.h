#pragma once

#include "data/record_source.h"
#include "data/sql_values.h"

#include <QString>

// The database as its users see it: a statement run with its values bound to its "?"
// markers, the rows it returns read one by one. Whoever implements it shows and logs a failure; the
// caller only learns that it failed.
class SqlSession {
public:
  virtual ~SqlSession() = default;
  // Runs a statement that returns rows; the first row is current. False when it failed. Only
  // a statement marked Rerun::OnFreshSession may run again on a fresh session after a lost
  // connection.
  virtual bool Open(const QString &statement, const SqlParams &values, Rerun rerun) = 0;
  virtual int RowCount() const = 0;
  // The current row, for filling templates.
  virtual const RecordSource &Row() const = 0;
  // A field of the current row: null reads as empty text or 0.
  virtual QString Text(const QString &field) const = 0;
  virtual int Integer(const QString &field) const = 0;
  virtual void Next() = 0;
  // Runs a command; the rows it changed, or -1 when it failed.
  virtual int Execute(const QString &statement, const SqlParams &values) = 0;
  // Runs a command whose failure nobody needs to hear of; false when it failed.
  virtual bool ExecuteQuietly(const QString &statement, const SqlParams &values) = 0;
};
