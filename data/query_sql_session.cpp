#include "data/query_sql_session.h"

#include "data/error.h"

QuerySqlSession::QuerySqlSession(TADOConnectionX &connection, const QString &name)
    : connection_(connection), query_(name) {
  query_.SetConnection(&connection_);
}

bool QuerySqlSession::Open(const QString &statement, const SqlParams &values, Rerun rerun) {
  query_.OpenSQL(statement, values, rerun);
  return query_.Active();
}

int QuerySqlSession::Execute(const QString &statement, const SqlParams &values) {
  TADOQueryX command(QStringLiteral("G_CommSQL"));
  command.SetConnection(&connection_);
  command.SetSQLText(statement);
  command.SetParams(values);
  return command.ExecLogged();
}

bool QuerySqlSession::ExecuteQuietly(const QString &statement, const SqlParams &values) {
  TADOQueryX command(QStringLiteral("G_CommSQL"));
  command.SetConnection(&connection_);
  command.SetSQLText(statement);
  command.SetParams(values);
  try {
    command.ExecSQL();
    return true;
  } catch (const Error &) {
    return false;
  }
}
