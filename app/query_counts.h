#pragma once

#include "counter/counts_refresher.h"

class TADOConnectionX;
class TADOQueryX;

// The counts from the counts query on the program's connection; its failures go to its log
// (LOGS/qPocty.log) and, unless quiet, into a box.
class QueryCounts : public CountsSource {
public:
  QueryCounts(TADOConnectionX &connection, TADOQueryX &query)
      : connection_(connection), query_(query) {}
  bool Configured() const override;
  bool Connected() const override;
  std::optional<std::vector<CourseCount>> Read(int termid, const QString &filter,
                                               bool quiet) override;

private:
  TADOConnectionX &connection_;
  TADOQueryX &query_;
};
