/*
 * Runs the counts query on a thread of its own. Run posts a call to inThread_, which lives in
 * thread_; there the Reader is created on first use, runs the query, and the result is posted back
 * as a queued call on this object's thread. The Reader keeps one connection and query across runs
 * and copies the rows out before closing the query. The destructor destroys the Reader inside the
 * thread before stopping it.
 */
#include "app/counts_worker.h"

#include "data/ado_query_x.h"
#include "data/error.h"

#include <QElapsedTimer>

// The connection and the query of the thread.
class CountsWorker::Reader {
public:
  Reader() { query_.SetConnection(&connection_); }

  CountsQueryResult Run(const QString &connectionString, const ConnectionTimeouts &timeouts,
                        const QString &sql) {
    // The same data sources keep the connection open.
    if (connection_.ConnectionString() != connectionString)
      connection_.SetConnectionString(connectionString);
    connection_.setTimeouts(timeouts);
    CountsQueryResult result;
    QElapsedTimer took;
    took.start();
    try {
      query_.SetSQLText(sql);
      query_.Open();
      // When Open throws, counts stays empty and error holds the message; the time taken and the
      // SQL text are filled either way.
      result.counts = Rows();
    } catch (const Error &error) {
      result.error = error.message();
    }
    result.tookMs = uint32_t(took.elapsed());
    result.sqlText = query_.SQLText();
    result.connected = connection_.Connected();
    query_.Close(); // the rows have been copied out
    return result;
  }

private:
  TADOConnectionX connection_;
  TADOQueryX query_{QStringLiteral("qPocty")};

  std::vector<CourseCount> Rows() {
    std::vector<CourseCount> counts;
    // The count is read first and First rewinds, so the loop takes exactly that many rows.
    const int rows = query_.RecordCount();
    query_.First();
    for (int i = 0; i < rows; ++i) {
      counts.push_back({query_.FieldAsString(QStringLiteral("CisloChodu")),
                        query_.FieldAsString(QStringLiteral("pocet"))});
      query_.Next();
    }
    return counts;
  }
};

CountsWorker::CountsWorker() : inThread_(new QObject) {
  thread_.setObjectName(QStringLiteral("counts"));
  inThread_->moveToThread(&thread_);
  // inThread_ is deleted by its own thread's event loop once the thread finishes.
  connect(&thread_, &QThread::finished, inThread_, &QObject::deleteLater);
  thread_.start();
}

CountsWorker::~CountsWorker() {
  // The reader goes in its own thread, after the query it may be running.
  QMetaObject::invokeMethod(
      inThread_, [this] { reader_.reset(); }, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
}

void CountsWorker::Run(const QString &connectionString, const ConnectionTimeouts &timeouts,
                       const QString &sql, std::function<void(const CountsQueryResult &)> done) {
  QMetaObject::invokeMethod(
      inThread_,
      [this, connectionString, timeouts, sql, done = std::move(done)] {
        if (!reader_)
          reader_ = std::make_unique<Reader>();
        const CountsQueryResult result = reader_->Run(connectionString, timeouts, sql);
        QMetaObject::invokeMethod(
            this, [done, result] { done(result); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}
