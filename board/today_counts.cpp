/*
 * Reads today's per-course counts with one grouped query and turns them into the board's JSON. The
 * query yields a row per course and serving terminal, already in display order. ReadTodayCounts
 * keeps the first row of each course for the canteen-wide list, and collects the owed figures of
 * rows with a terminal into per-terminal lists, relying on that order to group them. TodayJson
 * then writes both lists out, leaving the course id out.
 */
#include "board/today_counts.h"

#include "data/odbc_connection.h"

#include <QJsonArray>
#include <map>

// The left join to the diners gives an order with no matching diner a null owed, which coalesce
// turns into 0; a null or zero end date counts as no end.
QString TodayCountsSql() {
  // owed: the diner is valid on the order's day, as the counters' display counts require.
  return QStringLiteral(
      "select tch.chod_id, tch.chodtxt, tch.zkratkachodu, tch.Cislochodu,\n"
      "rr.terminal_id,\n"
      "sum(tobj.kusu) as ordered, sum(tobj.vydanokusu) as handed_out,\n"
      "sum(owed) as owed_orders, sum(if(owed, tobj.kusu, 0)) as owed_ordered,\n"
      "sum(if(owed, tobj.vydanokusu, 0)) as owed_handed_out\n"
      "from (select o.*, coalesce((((o.datum <= ts.platnostdo) or (ts.platnostdo is null) or\n"
      "  (ts.platnostdo = '0000-00-00')) and (o.datum >= ts.platnostod)), 0) as owed\n"
      "  from tobjednavky as o\n"
      "  left join tstravnici as ts on (o.stravnik_id = ts.stravnik_id)\n"
      "  where o.datum = date(now()) and o.platne >= 0 and o.kusu > 0) as tobj\n"
      "join tchody as tch on (tobj.chod_id = tch.chod_id)\n"
      "left join rtr_messes as rr on (rr.meal_id = tobj.chod_id)\n"
      "group by tch.chod_id, rr.terminal_id\n"
      "order by rr.terminal_id is null, rr.terminal_id, rr.showposition, tch.poradichodu, "
      "tch.chod_id");
}

TodayCounts ReadTodayCounts(OdbcConnection &connection) {
  // Column positions in the SELECT list; they must follow its order, e.g. Terminal is the fifth
  // column, rr.terminal_id.
  enum Column {
    Id,
    Name,
    Code,
    Number,
    Terminal,
    Ordered,
    HandedOut,
    Owed,
    OwedOrdered,
    OwedHandedOut
  };
  const ResultSet result = connection.query(TodayCountsSql());
  TodayCounts counts;
  std::map<int, size_t> courseIndex; // chod_id -> index in counts.courses
  for (const std::vector<QVariant> &row : result.rows) {
    CourseCounts course{row[Id].toInt(),     row[Name].toString(), row[Code].toString(),
                        row[Number].toInt(), row[Ordered].toInt(), row[HandedOut].toInt()};
    // The rows come in the counters' order, so a course's first row places it.
    if (courseIndex.emplace(course.courseId, counts.courses.size()).second)
      counts.courses.push_back(course);
    // Rows without a terminal, or with no owed order, add nothing to the terminal lists; a
    // terminal whose rows are all like that gets no entry at all.
    if (row[Terminal].isNull() || row[Owed].toInt() == 0)
      continue;
    const int terminal = row[Terminal].toInt();
    // A new terminal entry starts whenever the terminal differs from the last one; ordering by
    // terminal keeps each terminal's rows together, e.g. rows for terminals 2, 2, 5 give two
    // entries.
    if (counts.terminals.empty() || counts.terminals.back().terminal != terminal)
      counts.terminals.push_back({terminal, {}});
    // The copy keeps the course's id and names but carries the owed figures, not the totals.
    course.ordered = row[OwedOrdered].toInt();
    course.handedOut = row[OwedHandedOut].toInt();
    counts.terminals.back().courses.push_back(course);
  }
  return counts;
}

namespace {

QJsonArray CoursesJson(const std::vector<CourseCounts> &courses) {
  QJsonArray array;
  for (const CourseCounts &course : courses)
    array.append(QJsonObject{{"name", course.name},
                             {"code", course.code},
                             {"number", course.number},
                             {"ordered", course.ordered},
                             {"handed_out", course.handedOut},
                             {"remaining", course.remaining()}});
  return array;
}

} // namespace

// Each course's remaining is ordered minus handed out, e.g. 10 and 4 give 6.
QJsonObject TodayJson(const TodayCounts &counts) {
  QJsonArray terminals;
  for (const TerminalCounts &terminal : counts.terminals)
    terminals.append(
        QJsonObject{{"terminal", terminal.terminal}, {"courses", CoursesJson(terminal.courses)}});
  return QJsonObject{{"courses", CoursesJson(counts.courses)}, {"terminals", terminals}};
}
