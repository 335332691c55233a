/*
 * Runs a list query once and turns each row into a text for the operator and an id for the
 * conditions. Each id passes through SqlIdValue with IDSeparator.
 */
#include "filter/ado_filler_x.h"

#include "data/db_error.h"
#include "data/text_utils.h"
#include "filter/filter_state.h"

void TADOFillerX::Fill(QStringList &texts, QStringList &ids) const {
  TADOQueryX query(Name);
  query.SetConnection(Connection);
  query.OpenSQL(SQL);
  if (!query.Active())
    throw EDatabaseError(query.ErrMsg().isEmpty() ? QStringLiteral("Cannot open the list query")
                                                  : query.ErrMsg());
  // The rows are gathered in locals and copied out only after the loop, so the caller's lists
  // change only once every row has been read.
  QStringList newTexts, newIds;
  for (query.First(); !query.Eof(); query.Next()) {
    // The text source is chosen per row in a fixed order: the callback first, then the record
    // template, then the plain TextField column.
    if (TextCallback)
      newTexts << TextCallback(query);
    else if (!FormatTextValues.isEmpty())
      newTexts << FillFromRecord(&query, FormatTextValues);
    else
      newTexts << query.FieldAsString(TextField);
    newIds << SqlIdValue(query.FieldAsString(idField), IDSeparator);
  }
  texts = newTexts;
  ids = newIds;
}
