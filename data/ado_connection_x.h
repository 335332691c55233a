#pragma once

#include "data/odbc_connection.h"

// The program's database connection. Its ConnectionString is in the form the program builds
// at start-up, "Provider=MSDASQL.1;Persist Security Info=False;Data Source=<DataSource>", or
// a plain ODBC connection string ("DSN=...;..."); either way the connection goes to ODBC data
// sources through unixODBC. It never asks for a login (LoginPrompt is false) and opens
// itself when the first query needs it.
//
// <DataSource> names one ODBC data source or several separated by commas
// ("kantyna1,kantyna2"): the connection uses the first that answers and moves on to the
// next after a lost connection (see OdbcConnection). It names data sources only: a name with
// ";", "=", "{" or "}" could set driver options, so such a value is refused whole and every
// connect fails with the reason until a good one is set.
class TADOConnectionX : public OdbcConnection {
public:
  explicit TADOConnectionX(const QString &connectionString = {});

  const QString &ConnectionString() const { return connectionString_; }
  // Closes an open connection.
  void SetConnectionString(const QString &connectionString);

  bool LoginPrompt() const { return false; }
  bool Connected() const { return isOpen(); }
  void Open() { open(); }
  void Close() { close(); }

  // The data source in use (or the one the next connect tries first), for logs and status;
  // empty when none is named.
  QString DataSourceInUse() const;

  // What a connection string of either form asks the driver for.
  struct OdbcSources {
    // One ODBC connection string per data source, in the order to try.
    QStringList connectionStrings;
    // The data source names, as given.
    QStringList names;
    // Why the string is refused ("" when it is not); then the lists are empty.
    QString refusal;
  };
  // "Data Source=a,b" becomes "DSN={a}" and "DSN={b}" (its value runs up to the next entry
  // of the program's form, so "Data Source=x;PORT=1" is the name "x;PORT=1", refused),
  // "Provider" and "Persist Security Info" are dropped, "User ID" and "Password" become
  // "UID" and "PWD", other entries pass unchanged.
  static OdbcSources ToOdbcSources(const QString &connectionString);
  // Why a DataSource value cannot be used ("" when it can): the message names the first
  // name with ";", "=", "{" or "}".
  static QString DataSourceRefusal(const QString &dataSource);

private:
  QString connectionString_;
  QStringList names_;
};
