#pragma once

#include "data/odbc_connection.h"

// The program's database connection. Its ConnectionString is in the form the program builds
// at start-up, "Provider=MSDASQL.1;Persist Security Info=False;Data Source=<ODBC data
// source>", or a plain ODBC connection string ("DSN=...;..."); either way the connection
// goes to that ODBC data source through unixODBC. It never asks for a login (LoginPrompt is
// false) and opens itself when the first query needs it.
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

  // The ODBC connection string for a connection string of either form: "Data Source=X"
  // becomes "DSN=X", "Provider" and "Persist Security Info" are dropped, "User ID" and
  // "Password" become "UID" and "PWD", other entries pass unchanged.
  static QString ToOdbcConnectionString(const QString &connectionString);

private:
  QString connectionString_;
};
