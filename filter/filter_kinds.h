#pragma once

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <vector>

// The kinds of the canteen filter: two dates, the code-table lists and the quantity
// comparison. The ordinals are stored nowhere but keep the program's order.
enum TFilterField {
  ffDatumOd,
  ffDatumDo,
  ffKateg,
  ffSkup,
  ffTrid,
  ffZpPlZar,
  ffZpPl,
  ffVydZar,
  ffSluzZar,
  ffDrPl,
  ffChody,
  ffVydejny,
  ffStrediska,
  ffPokladny,
  ffBufSkup,
  ffFirmy,
  ffOrg,
  ffObdobi,
  ffStravnici,
  ffUzivatele,
  ffKusu,
};
constexpr int FilterFieldCount = ffKusu + 1;

// A set of filter kinds.
class TFilterSet {
public:
  TFilterSet() = default;
  TFilterSet(std::initializer_list<TFilterField> kinds) {
    for (TFilterField kind : kinds)
      insert(kind);
  }
  static TFilterSet All() {
    TFilterSet set;
    set.bits_ = (uint32_t(1) << FilterFieldCount) - 1;
    return set;
  }
  bool contains(TFilterField kind) const { return bits_ & (uint32_t(1) << kind); }
  void insert(TFilterField kind) { bits_ |= uint32_t(1) << kind; }
  void remove(TFilterField kind) { bits_ &= ~(uint32_t(1) << kind); }
  bool operator==(const TFilterSet &) const = default;

private:
  uint32_t bits_ = 0;
};

// What the filter knows of one kind: its key in the selection string, the tab and caption
// of its control and, for list kinds, the query that fills the list.
struct FilterKindInfo {
  TFilterField kind;
  const char *key;
  const char *page;
  const char *caption;
  // List kinds only (sql is null for the dates and the quantity comparison).
  const char *sql;
  const char *idField;
  const char *textField;
  const char *idSeparator;
};

const FilterKindInfo &KindInfo(TFilterField kind);
QString KindKey(TFilterField kind);
bool IsListKind(TFilterField kind);

// The list kinds in the order in which they are filled and written to the selection string.
const std::vector<TFilterField> &ListKindsInOrder();

// The tab captions in tab order, and the kinds standing on each page from left to right.
struct FilterPageInfo {
  const char *caption;
  std::vector<TFilterField> kinds;
};
const std::vector<FilterPageInfo> &FilterPages();

// The kinds the counts dialog shows.
TFilterSet CountsVisibleFilters();
// The columns the counts condition passes for its eight kinds, in the order of joining.
struct CountsColumn {
  const char *column;
  TFilterField kind;
};
const std::vector<CountsColumn> &CountsColumns();
