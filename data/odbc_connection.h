#pragma once

#include "data/db_error.h"
#include "data/field.h"
#include "data/sql_values.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

// A result fetched whole into memory: its columns and every row's values (see FieldType for
// the QVariant each type gives).
struct ResultSet {
  std::vector<FieldDef> fields;
  std::vector<std::vector<QVariant>> rows;
};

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

// One connection to a database through the unixODBC driver manager.
//
// The connection opens itself on first use (SQLDriverConnect, never prompting) and then
// stays open. When a call fails because the server went away, the call throws the driver's
// error (EOdbcError::connectionLost() is true), the dead connection is dropped, and the next
// call connects again; session state (variables, temporary tables, locks) does not survive
// that (sessionSerial() tells a caller that it changed). A query marked Rerun::OnFreshSession
// that meets a connection the server has closed meanwhile (a restart, its wait_timeout) is
// run once more on a fresh connection instead; nothing else ever is.
//
// The connection may have several alternative connection strings (several data sources of
// one database): it connects to the first that answers, starting from the one in use; after
// that one's connection is lost, it starts from the next one, coming round to the lost one
// last. With one string it behaves as with one data source.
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
  // Alternatives, tried in this order; changing them closes an open connection.
  void setOdbcConnectionStrings(const QStringList &connectionStrings);
  // The alternative in use, or the one the next connect tries first.
  const QString &odbcConnectionString() const;
  const QStringList &odbcConnectionStrings() const { return connectionStrings_; }
  // The index of odbcConnectionString() in odbcConnectionStrings().
  int sourceIndex() const { return sourceIndex_; }
  // Counts the sessions opened: a caller holding session state (a lock) compares it before
  // and after to notice that a reconnect has taken the state away.
  quint64 sessionSerial() const { return sessionSerial_; }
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
  ResultSet query(const QString &sql, const SqlParams &params = {}, Rerun rerun = Rerun::Never);
  // Runs a command, never twice; returns the number of rows it affected (-1 when the
  // driver cannot tell).
  qint64 execute(const QString &sql, const SqlParams &params = {});

  // The primary key columns of a table of the current database, in key order; empty when
  // it has none. Cached per table while the connection lives.
  QStringList primaryKey(const QString &table);

  // Told the outcome of every query and execute, on the connection's thread: an empty text
  // when the statement ran, the error's message when it failed (connecting included). The
  // counter's health follows its database through it.
  using OutcomeObserver = std::function<void(const QString &failure)>;
  void setOutcomeObserver(OutcomeObserver observer) { outcomeObserver_ = std::move(observer); }

protected:
  // Makes every connect fail with EDatabaseError(reason) until the strings are set again
  // (a connection string that must not reach the driver).
  void refuse(const QString &reason);

private:
  struct Statement;
  void *dbc_ = nullptr; // SQLHDBC
  QStringList connectionStrings_;
  QString refusal_;
  int sourceIndex_ = 0;
  quint64 sessionSerial_ = 0;
  ConnectionTimeouts timeouts_;
  std::vector<std::pair<QString, QStringList>> keyCache_;
  OutcomeObserver outcomeObserver_;

  // Connects to one alternative; throws the driver's error.
  void *connect(const QString &connectionString);
  void dropConnection();
  // After a failed call: frees the statement and drops a lost connection, so that the next
  // connect starts at the next alternative.
  void release(Statement &stmt, const EOdbcError &error);
  // False when the driver finds the link to the server dead.
  bool alive();
  // Runs the statement and fetches its rows unless wantRows is false.
  ResultSet run(const QString &sql, const SqlParams &params, qint64 *rowsAffected, bool wantRows);
  void markKeyColumns(std::vector<FieldDef> &fields);
  // Runs one public call and tells the outcome observer how it went; errors still leave.
  void observed(const std::function<void()> &call);
  ResultSet runQuery(const QString &sql, const SqlParams &params, Rerun rerun);
};

// The quoted identifier `name` (backquotes doubled), for table and column names in SQL
// built by the data layer.
QString QuoteIdentifier(const QString &name);
