#pragma once

#include <QString>
#include <vector>

// One row of the counts query: the course number and its count, as text.
struct CourseCount {
  QString course;
  QString count;
};

// The two display rows of the counts: entries "<course>:<count, 4 digits>" each followed by
// a blank, the 1st, 3rd, ... course on row 1 and the 2nd, 4th, ... on row 2. A count longer
// than four digits is kept whole.
struct CountsRows {
  QString row1;
  QString row2;
  bool operator==(const CountsRows &other) const = default;
};

CountsRows CountsDisplayRows(const std::vector<CourseCount> &counts);
