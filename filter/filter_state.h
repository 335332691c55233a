#pragma once

#include "filter/filter_kinds.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// One code-table list as the conditions see it: the box's tick, whether the box can be used,
// the entries' ids (already in their SQL form) and a mark per entry.
struct ListChoice {
  bool ticked = false;
  bool enabled = true;
  QStringList ids;
  QList<bool> marks;
  // When set, the box's own condition starts with it and " in ".
  QString fieldName;
};

// The ids of the marked entries in list order.
QStringList CheckedIds(const ListChoice &list);
// The marked ids as comma text; empty unless the box is ticked and enabled.
QString CheckedIdString(const ListChoice &list);
// Clears the marks, then marks the first entry of each id of the comma text; unknown ids
// are ignored.
void SetCheckedIds(ListChoice &list, const QString &commaText);
// "(id,id,...)", empty unless the box is ticked, enabled and has a marked entry.
QString ListCondition(const ListChoice &list);

// The id of a fetched row in the form a condition can use as it stands: a plain number as it
// is, anything else as a quoted SQL literal, so that a value holding a quote cannot end the
// literal. separator "'" always quotes.
QString SqlIdValue(const QString &raw, const QString &separator);

// The quantity comparison: its tick, the operator's position and the number.
struct QuantityChoice {
  bool ticked = false;
  int op = 0;
  int number = 0;
};
// The operators of the quantity comparison, in list order.
const QStringList &QuantityOperators();

// The whole choice of the filter, without any widget: dates, lists and the quantity. The
// panel copies its controls into one of these to answer, and shows one after a restore.
class FilterState {
public:
  QDate den, mesic, od, doDate;
  std::array<ListChoice, FilterFieldCount> lists; // used for the list kinds only
  QuantityChoice quantity;

  ListChoice &list(TFilterField kind) { return lists.at(kind); }
  const ListChoice &list(TFilterField kind) const { return lists.at(kind); }

  // The condition for one kind with its joiner word (0 "WHERE ", 1 "AND ", 2 "OR ", other
  // values none) and column, ending in a blank; empty when the kind does not restrict.
  QString FilterSQL(const QString &column, TFilterField kind, int joiner) const;

  // The selection string: dates, each list's tick and marked ids, the quantity comparison.
  QString SelectionString() const;
  // Restores from a selection string. A date that does not read is left as it was and
  // logged; the rest is restored.
  void RestoreSelection(const QString &text);

  // The date rules: a day sets all four dates; a month sets day and month and the range to
  // the whole month.
  void SetDay(const QDate &day);
  void SetMonth(const QDate &month);
  // "d.MMMM yyyy - d.MMMM yyyy" of the range.
  QString RangeText() const;
};

// The condition of the counts: FilterSQL with joiner "AND " of the counts' eight kinds.
QString CountsCondition(const FilterState &state);

// Dates of the selection string are written as "yyyy-MM-dd", whatever the locale: a string
// saved under one locale must still read under another.
QString DateToSelectionText(const QDate &date);
// The locale's short date format, a two-digit year widened to four: how older versions
// wrote the dates of the selection string.
QString SelectionDateFormat();
// Reads a date of the selection string: "yyyy-MM-dd", or the older SelectionDateFormat (days
// and months with or without a leading zero); nothing when the text is no date.
std::optional<QDate> SelectionTextToDate(const QString &text);
