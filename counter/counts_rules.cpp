/*
 * Lays the course counts out as the two customer-display rows, with courses alternating between
 * the rows and each count zero-padded to four digits.
 */
#include "counter/counts_rules.h"

#include "data/text_utils.h"

CountsRows CountsDisplayRows(const std::vector<CourseCount> &counts) {
  CountsRows rows;
  for (size_t i = 0; i < counts.size(); ++i) {
    const QString entry = counts[i].course + QStringLiteral(":") +
                          PadStr(QStringLiteral("0"), counts[i].count, 4, true) +
                          QStringLiteral(" ");
    (i % 2 == 0 ? rows.row1 : rows.row2) += entry;
  }
  return rows;
}
