/*
 * Holds the filter logic that needs no widget: turning a FilterState into SQL conditions and a
 * selection string, and reading that string back. List conditions are built from the marked ids,
 * dates as range comparisons, and the quantity as an operator and a number. The selection string
 * is comma text of key=value entries, with dates written as yyyy-MM-dd and read back either in
 * that form or in the locale's short format.
 */
#include "filter/filter_state.h"

#include "controls/comma_text.h"
#include "data/sql_quote.h"
#include "data/text_utils.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// Binds each date's selection key to its FilterState member, so writing and restoring walk the
// same four pairs.
struct DateKey {
  const char *key;
  QDate FilterState::*date;
};
const DateKey DateKeys[] = {{"DatumDen", &FilterState::den},
                            {"DatumMes", &FilterState::mesic},
                            {"DatumOd", &FilterState::od},
                            {"DatumDo", &FilterState::doDate}};

// A joiner outside 0 to 2 gives no word, so the condition then starts with the column.
QString JoinerWord(int joiner) {
  switch (joiner) {
  case 0:
    return QStringLiteral("WHERE ");
  case 1:
    return QStringLiteral("AND ");
  case 2:
    return QStringLiteral("OR ");
  default:
    return {};
  }
}

QString QuotedDate(const QDate &date) {
  return QLatin1Char('\'') + DateToSQL(date) + QLatin1Char('\'');
}

} // namespace

QStringList CheckedIds(const ListChoice &list) {
  QStringList ids;
  // Stops at the shorter of ids and marks, so ids beyond the marks count as unmarked.
  for (int i = 0; i < list.ids.size() && i < list.marks.size(); ++i)
    if (list.marks[i])
      ids << list.ids[i];
  return ids;
}

QString CheckedIdString(const ListChoice &list) {
  if (!list.ticked || !list.enabled)
    return {};
  return ToCommaText(CheckedIds(list));
}

void SetCheckedIds(ListChoice &list, const QString &commaText) {
  // Marks are rebuilt to the ids' length, so marks of another size are replaced.
  list.marks = QList<bool>(list.ids.size(), false);
  for (const QString &id : FromCommaText(commaText)) {
    // indexOf finds the first match, so a duplicate id marks only its first entry.
    const int index = int(list.ids.indexOf(id));
    if (index >= 0)
      list.marks[index] = true;
  }
}

QString ListCondition(const ListChoice &list) {
  if (!list.ticked || !list.enabled)
    return {};
  // Joined plainly, not as comma text: the ids are SQL already and must reach the server
  // without the comma text's double quotes.
  const QStringList ids = CheckedIds(list);
  if (ids.isEmpty())
    return {};
  // Marked ids 3 and 7 with fieldName F give "F in (3,7)".
  QString text = QLatin1Char('(') + ids.join(QLatin1Char(',')) + QLatin1Char(')');
  if (!list.fieldName.isEmpty())
    text = list.fieldName + QStringLiteral(" in ") + text;
  return text;
}

QString SqlIdValue(const QString &raw, const QString &separator) {
  // Matches an optional minus, digits and an optional fraction, so "-12" and "3.5" stay bare while
  // "1e5" or " 4" are quoted.
  static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
  const auto quoted = [&] {
    return QLatin1Char('\'') + SqlStringContents(raw) + QLatin1Char('\'');
  };
  if (separator.isEmpty())
    return number.match(raw).hasMatch() ? raw : quoted();
  if (separator == QLatin1String("'"))
    return quoted();
  // Any other separator wraps the value and doubles itself inside, so separator # and raw a#b give
  // #a##b#.
  return separator + QString(raw).replace(separator, separator + separator) + separator;
}

const QStringList &QuantityOperators() {
  static const QStringList ops = {QStringLiteral("="),  QStringLiteral("<"),  QStringLiteral(">"),
                                  QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>")};
  return ops;
}

QString FilterState::FilterSQL(const QString &column, TFilterField kind, int joiner) const {
  QString text;
  QString between = QStringLiteral(" IN ");
  if (kind == ffKusu) {
    // An op outside the operator list gives no condition even when ticked.
    if (quantity.ticked && quantity.op >= 0 && quantity.op < QuantityOperators().size())
      text = QuantityOperators()[quantity.op] + QLatin1Char(' ') + QString::number(quantity.number);
    between = QStringLiteral(" ");
  } else if (kind == ffDatumOd) {
    // Dates are compared, not listed: from the first day on, up to the end of the last day
    // (also for columns that hold a time).
    if (od.isValid())
      text = QStringLiteral(">= ") + QuotedDate(od);
    between = QStringLiteral(" ");
  } else if (kind == ffDatumDo) {
    if (doDate.isValid())
      text = QStringLiteral("< ") + QuotedDate(doDate.addDays(1));
    between = QStringLiteral(" ");
  } else {
    text = ListCondition(list(kind));
  }
  if (text.isEmpty())
    return {};
  // Column C, joiner 0 and marked ids 1 and 2 without fieldName give "WHERE C IN (1,2) ".
  return JoinerWord(joiner) + column + between + text + QLatin1Char(' ');
}

QString FilterState::SelectionString() const {
  QStringList entries;
  const auto add = [&](const QString &key, const QString &value) {
    // Empty values are dropped, so an invalid date writes no entry.
    if (!value.isEmpty())
      entries << key + QLatin1Char('=') + value;
  };
  for (const DateKey &dk : DateKeys)
    add(QLatin1String(dk.key), DateToSelectionText(this->*dk.date));
  for (TFilterField kind : ListKindsInOrder()) {
    // Each list writes "1" or "0" for its tick, then a comma and the marked ids' comma text when
    // it has any.
    QString value = list(kind).ticked ? QStringLiteral("1") : QStringLiteral("0");
    const QString ids = CheckedIdString(list(kind));
    if (!ids.isEmpty())
      value += QLatin1Char(',') + ids;
    add(KindKey(kind), value);
  }
  // The quantity entry is always written; ticked with op 2 and number 10 it reads "1,2,10".
  add(KindKey(ffKusu), QStringLiteral("%1,%2,%3")
                           .arg(quantity.ticked ? 1 : 0)
                           .arg(quantity.op)
                           .arg(quantity.number));
  return ToCommaText(entries);
}

void FilterState::RestoreSelection(const QString &text) {
  const QStringList entries = FromCommaText(text);
  // Dates missing from the text keep their current values, unlike the lists and the quantity.
  for (const DateKey &dk : DateKeys) {
    const QString value = ValueOfName(entries, QLatin1String(dk.key));
    if (value.isEmpty())
      continue;
    if (const std::optional<QDate> date = SelectionTextToDate(value))
      this->*dk.date = *date;
    else
      qWarning("Filter selection: %s=%s is not a date; skipped", dk.key, qUtf8Printable(value));
  }
  for (TFilterField kind : ListKindsInOrder()) {
    ListChoice &box = list(kind);
    // Lists are cleared first, so a list absent from the text ends unticked with no marks.
    box.ticked = false;
    box.marks = QList<bool>(box.ids.size(), false);
    const QString value = ValueOfName(entries, KindKey(kind));
    if (value.isEmpty())
      continue;
    box.ticked = value.startsWith(QLatin1Char('1'));
    // The first character is the tick and the second the comma, so the ids start at index 2.
    SetCheckedIds(box, value.mid(2));
  }
  const QString spec = ValueOfName(entries, KindKey(ffKusu));
  // A missing or unreadable quantity entry resets to unticked, op 0 and number 0; an out-of-range
  // op also becomes 0.
  quantity.ticked = StrToIntDefault(GetSepField(spec, QLatin1Char(','), 0, false), 0) == 1;
  const int op = StrToIntDefault(GetSepField(spec, QLatin1Char(','), 1, false), 0);
  quantity.op = op >= 0 && op < QuantityOperators().size() ? op : 0;
  quantity.number = StrToIntDefault(GetSepField(spec, QLatin1Char(','), 2, false), 0);
}

void FilterState::SetDay(const QDate &day) { den = mesic = od = doDate = day; }

void FilterState::SetMonth(const QDate &month) {
  den = mesic = month;
  od = QDate(month.year(), month.month(), 1);
  // daysInMonth gives the last day, 28 or 29 for February depending on the year.
  doDate = QDate(month.year(), month.month(), month.daysInMonth());
}

QString FilterState::RangeText() const {
  const QLocale locale;
  const QString format = QStringLiteral("d.MMMM yyyy");
  return locale.toString(od, format) + QStringLiteral(" - ") + locale.toString(doDate, format);
}

QString CountsCondition(const FilterState &state) {
  QString condition;
  for (const CountsColumn &c : CountsColumns())
    condition += state.FilterSQL(QString::fromUtf8(c.column), c.kind, 1);
  return condition;
}

QString SelectionDateFormat() {
  QString format = QLocale().dateFormat(QLocale::ShortFormat);
  // A format with only yy, such as d.M.yy, becomes d.M.yyyy; one that already has yyyy is kept.
  if (!format.contains(QLatin1String("yyyy")))
    format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return format;
}

QString DateToSelectionText(const QDate &date) {
  if (!date.isValid())
    return {};
  return date.toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QDate> SelectionTextToDate(const QString &text) {
  const QString trimmed = text.trimmed();
  const QDate iso = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
  if (iso.isValid())
    return iso;
  // Days and months are read with or without a leading zero ("d" and "M" take both).
  static const QRegularExpression twoDigitDay(QStringLiteral("(?<!d)dd(?!d)"));
  static const QRegularExpression twoDigitMonth(QStringLiteral("(?<!M)MM(?!M)"));
  QString format = SelectionDateFormat();
  format.replace(twoDigitDay, QStringLiteral("d"));
  format.replace(twoDigitMonth, QStringLiteral("M"));
  // Reads with the relaxed format in the current locale; a failure gives nullopt, which
  // RestoreSelection logs and skips.
  const QDate date = QLocale().toDate(trimmed, format);
  if (!date.isValid())
    return std::nullopt;
  return date;
}
