#pragma once

#include <QJsonObject>
#include <QString>
#include <vector>

class OdbcConnection;

// One course's pieces today: ordered, handed out and still to hand out.
struct CourseCounts {
  int courseId = 0;
  QString name;   // tchody.chodtxt
  QString code;   // tchody.zkratkachodu, as the counter's display shows it
  int number = 0; // tchody.Cislochodu
  int ordered = 0;
  int handedOut = 0;
  int remaining() const { return ordered - handedOut; }
  bool operator==(const CourseCounts &) const = default;
};

// The courses one serving terminal hands out (rtr_messes), in its display's order.
struct TerminalCounts {
  int terminal = 0;
  std::vector<CourseCounts> courses;
  bool operator==(const TerminalCounts &) const = default;
};

// Today's counts of the whole canteen, of today's orders that are not cancelled (platne >= 0)
// and have at least one piece. courses: every course ordered today, all such orders, in the
// counters' order (by terminal, then by display position; courses no terminal hands out
// last, by their course order). terminals: each terminal's courses with the rows its display
// counts come from, the orders of diners valid today (a diner no longer valid is not served);
// a terminal none of whose courses is owed today is left out.
struct TodayCounts {
  std::vector<CourseCounts> courses;
  std::vector<TerminalCounts> terminals;
  bool operator==(const TodayCounts &) const = default;
};

// The one SELECT that reads TodayCounts: a row per course and terminal handing it out (a row
// with a null terminal for a course no terminal hands out).
QString TodayCountsSql();

// Runs TodayCountsSql on the connection. Throws the connection's errors.
TodayCounts ReadTodayCounts(OdbcConnection &connection);

// {"courses": [{"name", "code", "number", "ordered", "handed_out", "remaining"}...],
//  "terminals": [{"terminal", "courses": [...]}...]}
QJsonObject TodayJson(const TodayCounts &counts);
