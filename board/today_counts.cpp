#include "board/today_counts.h"

#include "data/odbc_connection.h"

#include <QJsonArray>
#include <map>

QString TodayCountsSql() {
  return QStringLiteral(
      "select tch.chod_id, tch.chodtxt, tch.zkratkachodu, tch.Cislochodu, tch.poradichodu,\n"
      "rr.terminal_id, rr.showposition,\n"
      "sum(tobj.kusu) as ordered, sum(tobj.vydanokusu) as handed_out\n"
      "from tobjednavky as tobj\n"
      "join tchody as tch on (tobj.chod_id = tch.chod_id)\n"
      "join tstravnici as ts on (tobj.stravnik_id = ts.stravnik_id)\n"
      "left join rtr_messes as rr on (rr.meal_id = tobj.chod_id)\n"
      "where tobj.datum = date(now())\n"
      "and (((tobj.datum <= ts.platnostdo) or (ts.platnostdo is null) or (ts.platnostdo = "
      "'0000-00-00')) and (tobj.datum >= ts.platnostod))\n"
      "and tobj.platne >= 0\n"
      "and tobj.kusu > 0\n"
      "group by tch.chod_id, rr.terminal_id\n"
      "order by rr.terminal_id is null, rr.terminal_id, rr.showposition, tch.poradichodu, "
      "tch.chod_id");
}

TodayCounts ReadTodayCounts(OdbcConnection &connection) {
  enum Column { Id, Name, Code, Number, Order, Terminal, Position, Ordered, HandedOut };
  const ResultSet result = connection.query(TodayCountsSql());
  TodayCounts counts;
  std::map<int, size_t> courseIndex; // chod_id -> index in counts.courses
  for (const std::vector<QVariant> &row : result.rows) {
    const CourseCounts course{row[Id].toInt(),     row[Name].toString(), row[Code].toString(),
                              row[Number].toInt(), row[Ordered].toInt(), row[HandedOut].toInt()};
    // The rows come in the counters' order, so a course's first row places it.
    if (courseIndex.emplace(course.courseId, counts.courses.size()).second)
      counts.courses.push_back(course);
    if (row[Terminal].isNull())
      continue;
    const int terminal = row[Terminal].toInt();
    if (counts.terminals.empty() || counts.terminals.back().terminal != terminal)
      counts.terminals.push_back({terminal, {}});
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

QJsonObject TodayJson(const TodayCounts &counts) {
  QJsonArray terminals;
  for (const TerminalCounts &terminal : counts.terminals)
    terminals.append(
        QJsonObject{{"terminal", terminal.terminal}, {"courses", CoursesJson(terminal.courses)}});
  return QJsonObject{{"courses", CoursesJson(counts.courses)}, {"terminals", terminals}};
}
