#include "app/query_counts.h"

#include "data/ado_query_x.h"
#include "data/message_box.h"

namespace {

// Sets the message boxes aside while it lives; the program's boxes come back afterwards.
class QuietBoxes : public MessageBoxes {
public:
  QuietBoxes() : previous_(&CurrentMessageBoxes()) { SetMessageBoxes(this); }
  ~QuietBoxes() override { SetMessageBoxes(previous_); }
  void show(const QString &, int) override {}

private:
  MessageBoxes *previous_;
};

} // namespace

bool QueryCounts::Configured() const { return NamesDataSource(connection_.odbcConnectionString()); }

bool QueryCounts::Connected() const { return connection_.Connected(); }

std::optional<std::vector<CourseCount>> QueryCounts::Read(int termid, const QString &filter,
                                                          bool quiet) {
  {
    std::optional<QuietBoxes> quietBoxes;
    if (quiet)
      quietBoxes.emplace();
    query_.OpenFormatted({termid, filter});
  }
  if (!query_.Active())
    return std::nullopt;
  std::vector<CourseCount> counts;
  const int rows = query_.RecordCount();
  query_.First();
  for (int i = 0; i < rows; ++i) {
    counts.push_back({query_.FieldAsString(QStringLiteral("CisloChodu")),
                      query_.FieldAsString(QStringLiteral("pocet"))});
    query_.Next();
  }
  return counts;
}
