// The filter's stored texts: a comma text of ids (first line) and a selection string (the
// rest). Comma text reads back as it was written, and a restored selection is written again
// as a selection that restores to the same.
#include "controls/comma_text.h"
#include "filter/filter_state.h"
#include "fuzz/fuzz_input.h"

#include <QLocale>

namespace {

// Every list holds the same few ids, among them ones the comma text must quote.
FilterState WithIds() {
  FilterState state;
  const QStringList ids = {QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("12"),
                           QStringLiteral("'A B'"), QStringLiteral("'x,\"y'")};
  for (TFilterField kind : ListKindsInOrder())
    state.list(kind).ids = ids;
  return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Old selection strings hold dates in the canteen's locale.
  QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
  FuzzInput input(data, size);
  const QString commaText = input.text();
  const QString selection = FuzzInput::fromBytes(input.rest());

  const QStringList entries = FromCommaText(commaText);
  Require(FromCommaText(ToCommaText(entries)) == entries, "comma text does not read back");

  FilterState state = WithIds();
  ListChoice &box = state.list(ListKindsInOrder().front());
  SetCheckedIds(box, commaText);
  Require(box.marks.size() == box.ids.size(), "marks and ids out of step");

  state.RestoreSelection(selection); // a date that does not read is skipped, not thrown
  (void)CountsCondition(state);
  const QString written = state.SelectionString();
  FilterState again = WithIds();
  again.RestoreSelection(written); // what the filter wrote itself always reads
  Require(again.SelectionString() == written, "a written selection does not restore");
  return 0;
}
