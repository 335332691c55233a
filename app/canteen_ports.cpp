#include "app/canteen_ports.h"

#include "data/ado_query_x.h"
#include "data/clock.h"
#include "data/sql_quote.h"
#include "data/strings_cont.h"
#include "display/display_pok.h"

#include <QCoreApplication>

CanteenItems::CanteenItems(TADOQueryX &query, const TStringsCont &sqlTexts)
    : query_(query), sqlTexts_(sqlTexts) {}

bool CanteenItems::OpenPass(Pass pass, const QString &code) {
  pass_ = pass;
  // The code goes between the quotes of the SQL text as a literal's contents, so a quote in
  // it cannot end the literal.
  query_.OpenNamed(pass == Pass::Meals ? scGetObjednavky : scGetBufetObj,
                   {SqlStringContents(code)});
  return query_.Active(); // when not, the query component has shown and logged why
}

int CanteenItems::RowCount() const { return query_.RecordCount(); }

const RecordSource &CanteenItems::Row() const { return query_; }

QString CanteenItems::TextField(const QString &name) const { return query_.FieldAsString(name); }

int CanteenItems::IntField(const QString &name) const { return query_.FieldAsInteger(name); }

void CanteenItems::Next() { query_.Next(); }

void CanteenItems::MarkHandedOut() {
  const bool meal = pass_ == Pass::Meals;
  const int key =
      query_.FieldAsInteger(meal ? QStringLiteral("Objednavka_id") : QStringLiteral("id"));
  RunCommandFmt(sqlTexts_.Strings()[meal ? scVydatObj : scVydatBufet], {key});
}

void DisplayPokRows::Clear() { display_.ClearDisplay(); }

void DisplayPokRows::WriteRow(int row, const QString &text) {
  display_.WriteLine(uint8_t(row), text, daLeft, true);
}

void EventLoopPacer::Wait(int ms) { Sleep(uint32_t(ms)); }

void EventLoopPacer::LetEventsThrough() { QCoreApplication::processEvents(); }
