/*
 * Implements SqlSession over one TADOConnectionX: Open reads rows through the session's own named
 * query, while FirstRow, Execute and ExecuteQuietly each run a temporary G_CommSQL query on the
 * same connection, so the rows Open read stay current.
 */
#include "data/query_sql_session.h"

#include "data/error.h"
#include "data/message_box.h"

QuerySqlSession::QuerySqlSession(TADOConnectionX &connection, const QString &name)
    : connection_(connection), query_(name) {
  // Bound once here; each Open reuses this query and this connection.
  query_.SetConnection(&connection_);
}

std::unique_ptr<TADOQueryX> QuerySqlSession::commandQuery(const QString &statement,
                                                          const SqlParams &values) {
  auto command = std::make_unique<TADOQueryX>(QStringLiteral("G_CommSQL"));
  command->SetConnection(&connection_);
  command->SetSQLText(statement);
  command->SetParams(values);
  return command;
}

bool QuerySqlSession::Open(const QString &statement, const SqlParams &values, Rerun rerun) {
  query_.OpenSQL(statement, values, rerun);
  return query_.Active();
}

std::optional<QVariantList> QuerySqlSession::FirstRow(const QString &statement,
                                                      const SqlParams &values, Rerun rerun) {
  const auto read = commandQuery(statement, values);
  read->SetRerunPolicy(rerun);
  read->OpenLogged();
  if (!read->Active())
    return std::nullopt;
  QVariantList row;
  // A read that gives no row returns an empty list, not nullopt; only an inactive query means
  // failure.
  if (read->RecordCount() > 0)
    for (int column = 0; column < read->FieldCount(); ++column)
      row << read->FieldValue(column);
  return row;
}

CommandResult QuerySqlSession::Execute(const QString &statement, const SqlParams &values,
                                       FailureBox box) {
  const auto command = commandQuery(statement, values);
  // Nothing is shown here; the box decision below depends on the failure's kind.
  command->SetShowErrors(false);
  CommandResult result;
  result.rowsChanged = command->ExecLogged();
  if (!result.failed())
    return result;
  result.sqlState = command->ErrSqlState();
  result.nativeError = command->ErrNative();
  // A link the driver found dead is dropped, whatever the error said.
  result.connectionLost = !connection_.isOpen();
  // A conflict or lost connection is left to a caller passing UnlessCallerResolves; any other
  // failure is shown.
  const bool resolvable = result.conflict() || result.connectionLost;
  if (box == FailureBox::Always || !resolvable)
    ShowMsg(command->ErrMsg(), mkError);
  return result;
}

bool QuerySqlSession::ExecuteQuietly(const QString &statement, const SqlParams &values) {
  try {
    // An Error thrown by ExecSQL becomes false.
    commandQuery(statement, values)->ExecSQL();
    return true;
  } catch (const Error &) {
    return false;
  }
}
