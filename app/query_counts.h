#pragma once

#include "app/counts_worker.h"
#include "counter/counts_refresher.h"

class TADOConnectionX;
class TADOQueryX;

// The counts from the counts query, run by a CountsWorker on a connection of its own with the
// program connection's data sources and timeouts; its failures go to the query's log
// (LOGS/qPocty.log) and, unless quiet, into a box, both from the caller's thread.
class QueryCounts : public CountsSource {
public:
  // connection: the program's, whose data sources and timeouts the counts follow; query: the
  // counts query, whose name and SQLFormat are used (neither runs a counts query).
  QueryCounts(TADOConnectionX &connection, TADOQueryX &query)
      : connection_(connection), query_(query) {}
  bool Configured() const override;
  // The counts' own connection is open, or the program's has connected again since the
  // counts last answered (a chip was served: the server is back).
  bool Connected() const override;
  void Read(int termid, const QString &filter, bool quiet,
            std::function<void(Answer, uint32_t)> done) override;

private:
  TADOConnectionX &connection_;
  TADOQueryX &query_;
  CountsWorker worker_;
  bool workerConnected_ = false;
  quint64 sessionsAtAnswer_ = 0;

  // Logs the result as the query's own open would, and shows a failure unless quiet.
  void Report(const CountsQueryResult &result, bool quiet);
};
