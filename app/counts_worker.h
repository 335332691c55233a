#pragma once

#include "counter/counts_rules.h"
#include "data/odbc_connection.h"

#include <QObject>
#include <QThread>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What one run of the counts query gave.
struct CountsQueryResult {
  std::optional<std::vector<CourseCount>> counts; // nothing when the query failed
  QString error;                                  // the database's message when it failed
  QString sqlText;                                // the text sent, as the log shows it
  uint32_t tookMs = 0;
  bool connected = false; // the worker's connection is open after the query
};

// Runs the counts query on a database connection of its own, in a thread of its own, so that
// a slow counts query never keeps a chip's announcement waiting. Only the query runs there:
// the result is handed back to the thread that owns this object, which logs it, shows boxes
// and writes the display. Runs one query at a time; a query asked for while one runs waits
// for it.
class CountsWorker : public QObject {
  Q_OBJECT
public:
  CountsWorker();
  // Waits for a query still running (at most the connection's timeouts).
  ~CountsWorker() override;

  // Runs sql on the data sources of connectionString (the program's form or plain ODBC) with
  // the timeouts, and calls done with the result on this object's thread.
  void Run(const QString &connectionString, const ConnectionTimeouts &timeouts, const QString &sql,
           std::function<void(const CountsQueryResult &)> done);

private:
  class Reader;
  QThread thread_;
  QObject *inThread_;              // the context of the calls that run in thread_
  std::unique_ptr<Reader> reader_; // created, used and destroyed in thread_ only
};
