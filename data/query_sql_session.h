#pragma once

#include "data/ado_query_x.h"
#include "data/sql_session.h"

// A session over one connection: rows through a logged query of its own, commands and side
// reads through a temporary query named "G_CommSQL" on the same connection.
class QuerySqlSession : public SqlSession {
public:
  // name: the query's, and so its log's ("qWorkx" logs to qWorkx.log).
  QuerySqlSession(TADOConnectionX &connection, const QString &name);

  bool Open(const QString &statement, const SqlParams &values, Rerun rerun) override;
  int RowCount() const override { return query_.RecordCount(); }
  const RecordSource &Row() const override { return query_; }
  QString Text(const QString &field) const override { return query_.FieldAsString(field); }
  int Integer(const QString &field) const override { return query_.FieldAsInteger(field); }
  void Next() override { query_.Next(); }
  std::optional<QVariantList> FirstRow(const QString &statement, const SqlParams &values,
                                       Rerun rerun) override;
  CommandResult Execute(const QString &statement, const SqlParams &values,
                        FailureBox box = FailureBox::Always) override;
  bool ExecuteQuietly(const QString &statement, const SqlParams &values) override;
  quint64 SessionSerial() const override { return connection_.sessionSerial(); }

  // The rows query, for the window's grid of the last items read.
  TADOQueryX &Query() { return query_; }

private:
  // A temporary query on the connection for one command or side read.
  std::unique_ptr<TADOQueryX> commandQuery(const QString &statement, const SqlParams &values);

  TADOConnectionX &connection_;
  TADOQueryX query_;
};
