/*
 * Builds the counts SQL from the query's SQLFormat with the terminal id and filter. It runs the
 * SQL on the worker with the program connection's connection string and timeouts. In the worker's
 * callback it records the connection state, logs the result and hands the counts and the time
 * taken to the caller.
 */
#include "app/query_counts.h"

#include "data/ado_query_x.h"
#include "data/log_file.h"
#include "data/message_box.h"

#include <QDateTime>

bool QueryCounts::Configured() const { return NamesDataSource(connection_.odbcConnectionString()); }

bool QueryCounts::Connected() const {
  // sessionsAtAnswer_ is the program connection's session serial at the last answer. A serial of 4
  // then and 5 now counts as connected, even if the worker's own attempt failed.
  return workerConnected_ || connection_.sessionSerial() != sessionsAtAnswer_;
}

void QueryCounts::Read(int termid, const QString &filter, bool quiet,
                       std::function<void(Answer, uint32_t)> done) {
  QString text;
  // Each SQL line, the last one included, ends with CRLF.
  for (const QString &line : query_.SQLFormat())
    text += line + QStringLiteral("\r\n");
  // A format error is thrown here, before anything runs.
  const QString sql = Format(text, {termid, filter});
  worker_.Run(connection_.ConnectionString(), connection_.timeouts(), sql,
              [this, quiet, done = std::move(done)](const CountsQueryResult &result) {
                workerConnected_ = result.connected;
                // Recorded before done runs, so a Connected call from within done already sees
                // this answer.
                sessionsAtAnswer_ = connection_.sessionSerial();
                Report(result, quiet);
                done(result.counts, result.tookMs);
              });
}

void QueryCounts::Report(const CountsQueryResult &result, bool quiet) {
  const QString logFile = LogFilePath(query_.Name());
  // A success ends any run of failures recorded in the query's log.
  if (result.counts) {
    EndFailureRun(logFile);
    return;
  }
  // The same error of the same text again (the counts while the server is down) is only
  // counted.
  const QString errLines = result.error.split(QLatin1Char('\n')).join(QStringLiteral("\r\n"));
  LogFailure(logFile, result.error + QLatin1Char('\n') + result.sqlText,
             QueryLogRecord(query_.Name(), QDateTime::currentDateTime(), 0, errLines,
                            result.sqlText, QStringLiteral("n/a")));
  if (!quiet)
    ShowMsg(result.error, mkError);
}
