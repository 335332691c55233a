#pragma once

#include "data/record_source.h"
#include "data/sql_values.h"

#include <QString>
#include <QVariantList>
#include <optional>

// What came of a command.
struct CommandResult {
  // The rows it changed; -1 when it failed.
  int rowsChanged = -1;
  // Of a failure the database reported: its SQLSTATE and the server's error number.
  QString sqlState;
  int nativeError = 0;
  // The failure took the connection with it: the server may have run the command or not.
  bool connectionLost = false;

  bool failed() const { return rowsChanged < 0; }
  // Another node of a cluster committed the same row first (on one server, a deadlock).
  bool conflict() const { return nativeError == 1213 || sqlState == QLatin1String("40001"); }
};

// Which failures of a command are shown in a box; every failure is logged.
enum class FailureBox {
  Always,
  // Not a conflict or a lost connection: the caller reads the row again and decides.
  UnlessCallerResolves,
};

// The database as its users see it: a statement run with its values bound to its "?"
// markers, the rows it returns read one by one. Whoever implements it shows and logs a failure; the
// caller learns that it failed and, of a command, how (to tell a mark that lost to another
// terminal's, or whose reply was lost, from one that could not be written).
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
  // Runs a read beside the rows above, which stay as they are: its first row's values in
  // column order, an empty list when it gave no row, nothing when it failed.
  virtual std::optional<QVariantList> FirstRow(const QString &statement, const SqlParams &values,
                                               Rerun rerun) = 0;
  // Runs a command, never twice.
  virtual CommandResult Execute(const QString &statement, const SqlParams &values,
                                FailureBox box = FailureBox::Always) = 0;
  // Runs a command whose failure nobody needs to hear of; false when it failed.
  virtual bool ExecuteQuietly(const QString &statement, const SqlParams &values) = 0;
  // Counts the sessions the connection has opened: session state (a named lock) held since
  // an earlier value is gone.
  virtual quint64 SessionSerial() const = 0;
};
