#pragma once

#include "data/db_error.h"
#include "data/field.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// A result fetched whole into memory: its columns and every row's values (see FieldType for
// the QVariant each type gives).
struct ResultSet {
  std::vector<FieldDef> fields;
  std::vector<std::vector<QVariant>> rows;
};

// Values bound to the "?" markers of a statement, in order. A QString is sent as text of
// its exact length, a QByteArray as binary data of its exact length (so 0x00, quotes and
// backslashes arrive unchanged), qint64/int/bool as integers, double as a float, QDate/
// QTime/QDateTime as their SQL text, and an invalid QVariant as NULL.
using SqlParams = std::vector<QVariant>;

// One connection to a database through the unixODBC driver manager.
//
// The connection opens itself on first use (SQLDriverConnect, never prompting) and then
// stays open. When a call fails because the server went away, the call throws the driver's
// error (EOdbcError::connectionLost() is true), the dead connection is dropped, and the next
// call connects again; session state (variables, temporary tables) does not survive that.
// All calls are synchronous and belong to one thread.
class OdbcConnection {
public:
  // connectionString: an ODBC connection string such as "DSN=canteen".
  explicit OdbcConnection(QString connectionString = {});
  virtual ~OdbcConnection();
  OdbcConnection(const OdbcConnection &) = delete;
  OdbcConnection &operator=(const OdbcConnection &) = delete;

  // Changing the connection string closes an open connection.
  void setOdbcConnectionString(const QString &connectionString);
  const QString &odbcConnectionString() const { return connectionString_; }

  bool isOpen() const { return dbc_ != nullptr; }
  // Connects unless connected. Throws EOdbcError (or EDatabaseError for an empty string).
  void open();
  // Disconnects; harmless when closed.
  void close();

  // Runs a statement and fetches its whole result. A statement that gives no result set
  // gives a ResultSet without fields. Base tables and primary keys of the columns are
  // filled in (FieldDef::baseTable, key, autoIncrement).
  ResultSet query(const QString &sql, const SqlParams &params = {});
  // Runs a command; returns the number of rows it affected (-1 when the driver cannot
  // tell).
  qint64 execute(const QString &sql, const SqlParams &params = {});

  // The primary key columns of a table of the current database, in key order; empty when
  // it has none. Cached per table while the connection lives.
  QStringList primaryKey(const QString &table);

private:
  struct Statement;
  void *dbc_ = nullptr; // SQLHDBC
  QString connectionString_;
  std::vector<std::pair<QString, QStringList>> keyCache_;

  void ensureOpen();
  void dropConnection();
  // Throws the diagnostics of a failed call on handle (of handleType).
  [[noreturn]] void fail(short handleType, void *handle, const QString &fallback);
  // After a failed call: frees the statement and drops a lost connection.
  void release(Statement &stmt, const EOdbcError &error);
  // False when the driver finds the link to the server dead.
  bool alive();
  ResultSet run(const QString &sql, const SqlParams &params, qint64 *rowsAffected, bool wantRows);
};

// The quoted identifier `name` (backquotes doubled), for table and column names in SQL
// built by the data layer.
QString QuoteIdentifier(const QString &name);
