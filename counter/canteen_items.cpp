#include "counter/canteen_items.h"

#include "counter/canteen_sql.h"
#include "data/message_box.h"
#include "data/sql_session.h"

#include <QCryptographicHash>
#include <utility>

CanteenItems::CanteenItems(SqlSession &database, const TStringsCont &sqlTexts)
    : database_(database), sqlTexts_(sqlTexts) {}

QString CanteenItems::LockName(const QString &code) {
  return QStringLiteral("hlasatel:") +
         QString::fromLatin1(
             QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha1).toHex());
}

bool CanteenItems::LockCode(const QString &code) {
  UnlockCode();
  const QString name = LockName(code);
  // Never run again on a fresh session: the lock would be taken by a session nobody holds.
  if (!database_.Open(QStringLiteral("select get_lock(?, ?) as zamek"), {name, kLockWaitS},
                      Rerun::Never))
    return false;
  if (database_.Integer(QStringLiteral("zamek")) != 1) {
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
  // A connection lost meanwhile has taken the lock with it: nothing to report.
  database_.ExecuteQuietly(QStringLiteral("do release_lock(?)"), {name});
}

bool CanteenItems::OpenPass(Pass pass, const QString &code) {
  pass_ = pass;
  return database_.Open(sqlTexts_.Strings()[pass == Pass::Meals ? scGetObjednavky : scGetBufetObj],
                        {code}, Rerun::OnFreshSession);
}

int CanteenItems::RowCount() const { return database_.RowCount(); }

const RecordSource &CanteenItems::Row() const { return database_.Row(); }

QString CanteenItems::TextField(const QString &name) const { return database_.Text(name); }

int CanteenItems::IntField(const QString &name) const { return database_.Integer(name); }

void CanteenItems::Next() { database_.Next(); }

bool CanteenItems::MarkHandedOut() {
  const bool meal = pass_ == Pass::Meals;
  const int key = database_.Integer(meal ? QStringLiteral("Objednavka_id") : QStringLiteral("id"));
  return database_.Execute(sqlTexts_.Strings()[meal ? scVydatObj : scVydatBufet], {key}) >= 0;
}
