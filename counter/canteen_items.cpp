#include "app/canteen_ports.h"

#include "data/ado_query_x.h"
#include "data/clock.h"
#include "data/error.h"
#include "data/message_box.h"
#include "data/sql_quote.h"
#include "data/strings_cont.h"
#include "display/display_pok.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <utility>

CanteenItems::CanteenItems(TADOQueryX &query, const TStringsCont &sqlTexts)
    : query_(query), sqlTexts_(sqlTexts) {}

QString CanteenItems::LockName(const QString &code) {
  return QStringLiteral("hlasatel:") +
         QString::fromLatin1(
             QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha1).toHex());
}

bool CanteenItems::LockCode(const QString &code) {
  UnlockCode();
  const QString name = LockName(code);
  query_.OpenSQL(QStringLiteral("select get_lock('%1', %2) as zamek").arg(name).arg(kLockWaitS));
  if (!query_.Active())
    return false; // the query component has shown and logged why
  if (query_.FieldAsInteger(QStringLiteral("zamek")) != 1) {
    ShowMsg(QStringLiteral("Čip %1 se právě vydává na jiném terminálu, nevydáno.").arg(code),
            mkError);
    return false;
  }
  heldLock_ = name;
  return true;
}

void CanteenItems::UnlockCode() {
  if (heldLock_.isEmpty())
    return;
  const QString name = std::exchange(heldLock_, QString());
  TADOQueryX release(QStringLiteral("G_CommSQL"));
  release.SetSQLText(QStringLiteral("do release_lock('%1')").arg(name));
  try {
    release.ExecSQL();
  } catch (const Error &) {
    // A connection lost meanwhile has taken the lock with it: nothing to report.
  }
}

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

bool CanteenItems::MarkHandedOut() {
  const bool meal = pass_ == Pass::Meals;
  const int key =
      query_.FieldAsInteger(meal ? QStringLiteral("Objednavka_id") : QStringLiteral("id"));
  // -1 after an error, which the query component has shown and logged.
  return RunCommandFmt(sqlTexts_.Strings()[meal ? scVydatObj : scVydatBufet], {key}) >= 0;
}

void DisplayPokRows::Clear() { display_.ClearDisplay(); }

void DisplayPokRows::WriteRow(int row, const QString &text) {
  display_.WriteLine(uint8_t(row), text, daLeft, true);
}

void EventLoopPacer::Wait(int ms) { Sleep(uint32_t(ms)); }

uint32_t EventLoopPacer::Now() { return GetTickCount(); }

void EventLoopPacer::LetEventsThrough() { QCoreApplication::processEvents(); }
