#pragma once

#include <QString>
#include <optional>

// The current row of a result, as far as template filling needs it.
class RecordSource {
public:
  virtual ~RecordSource() = default;
  // The text form of the named field of the current row (names match without regard to
  // case; null reads as the empty text), or nothing when the row has no such field.
  virtual std::optional<QString> fieldText(const QString &name) const = 0;
};
