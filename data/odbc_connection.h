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

// How long one connection may wait for the server, in seconds: to connect (the TCP connect
// and the server's greeting), and for each read and write on the link. A server that stops
// answering makes the call fail with the driver's "Lost connection" error after this long
// instead of hanging until TCP gives up.
struct ConnectionTimeouts {
  int connectSeconds = 5;
  int readSeconds = 5;
  int writeSeconds = 5;
};

// The ODBC connection string with the MariaDB driver's CONN_TIMEOUT, READ_TIMEOUT and
// WRITE_TIMEOUT options appended, each unless the string sets it already.
QString WithTimeouts(const QString &connectionString, const ConnectionTimeouts &timeouts);

// True when the ODBC connection string names where to connect (a non-empty DSN, DRIVER or
// FILEDSN). An empty "DSN=" would make unixODBC pick its default data source.
bool NamesDataSource(const QString &connectionString);

// True when the statement only reads: its first word, after blanks and comments, is
// SELECT, SHOW, DESCRIBE, DESC or EXPLAIN. Such a statement can safely run again.
bool IsReadOnlyStatement(const QString &sql);

// One connection to a database through the unixODBC driver manager.
//
// The connection opens itself on first use (SQLDriverConnect, never prompting) and then
// stays open. When a call fails because the server went away, the call throws the driver's
// error (EOdbcError::connectionLost() is true), the dead connection is dropped, and the next
// call connects again; session state (variables, temporary tables) does not survive that.
// A read-only query that meets a connection the server has closed meanwhile (a restart, its
// wait_timeout) is run once more on a fresh connection instead; a command never is, since
// it may have reached the server.
// All calls are synchronous and belong to one thread; none waits for the server longer than
// the timeouts (connecting, then each read or write), and a failed connect throws.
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
  // Used from the next connect on.
  void setTimeouts(const ConnectionTimeouts &timeouts) { timeouts_ = timeouts; }
  const ConnectionTimeouts &timeouts() const { return timeouts_; }

  bool isOpen() const { return dbc_ != nullptr; }
  // Connects unless connected. Throws EOdbcError, or EDatabaseError when the string names
  // no data source.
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
  ConnectionTimeouts timeouts_;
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
