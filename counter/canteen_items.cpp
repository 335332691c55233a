#include "counter/canteen_items.h"

#include "counter/canteen_sql.h"
#include "data/log_file.h"
#include "data/message_box.h"
#include "data/sql_session.h"

#include <QCryptographicHash>
#include <utility>

namespace {

// One row's hand-out state: whether it is handed out, and whether by this source at or after
// a server time.
const QString kReadMealAgain =
    QStringLiteral("select coalesce(VydanoKusu, 0) > 0, coalesce(VydanoZdroj = ? and "
                   "timestamp(VydejPosledniDatum, VydejPosledniCas) >= ?, 0) from tobjednavky "
                   "where objednavka_id = ?");
const QString kReadBuffetAgain =
    QStringLiteral("select coalesce(vyd, 0) > 0, coalesce(id_vyd = ? and vyddt >= ?, 0) "
                   "from poh where id = ?");

} // namespace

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
  lockedCode_ = code;
  lockSession_ = database_.SessionSerial();
  return true;
}

void CanteenItems::UnlockCode() {
  if (heldLock_.isEmpty())
    return;
  const QString name = std::exchange(heldLock_, QString());
  if (database_.SessionSerial() != lockSession_) {
    // The marks do not rely on the lock; the line tells why two terminals may have spoken
    // one chip at once.
    LogProgramLine(
        QStringLiteral("Zámek čipu %1 ztracen: spojení s databází bylo během vydávání obnoveno")
            .arg(lockedCode_));
    return;
  }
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

MarkOutcome CanteenItems::MarkHandedOut() {
  const bool meal = pass_ == Pass::Meals;
  const int key = database_.Integer(meal ? QStringLiteral("Objednavka_id") : QStringLiteral("id"));
  // The server's time before the mark is sent: a mark of this source at or after it, found
  // after a lost reply, is this one.
  const auto now =
      database_.FirstRow(QStringLiteral("select cast(now() as char)"), {}, Rerun::OnFreshSession);
  if (!now || now->isEmpty())
    return MarkOutcome::Failed;
  const CommandResult mark =
      database_.Execute(sqlTexts_.Strings()[meal ? scVydatObj : scVydatBufet], {key},
                        FailureBox::UnlessCallerResolves);
  if (mark.rowsChanged > 0)
    return MarkOutcome::Marked;
  const bool replyLost = mark.failed() && mark.connectionLost;
  if (mark.failed() && !replyLost && !mark.conflict())
    return MarkOutcome::Failed; // shown by the session
  switch (ReadRowAgain(key, replyLost ? now->first() : QVariant())) {
  case RowState::HandedOutSince:
    LogProgramLine(
        QStringLiteral("Odpověď na výdej %1 ztracena se spojením; výdej zapsán").arg(key));
    return MarkOutcome::Marked;
  case RowState::HandedOut:
    return MarkOutcome::HandedOutElsewhere;
  case RowState::Gone:
    ReportMark(QStringLiteral("Položka %1 už v databázi není, nevydáno."), key);
    return MarkOutcome::Gone;
  case RowState::Open:
  case RowState::Unread:
    break;
  }
  ReportMark(QStringLiteral("Výdej položky %1 se nezapsal, nevydáno."), key);
  return MarkOutcome::Failed;
}

CanteenItems::RowState CanteenItems::ReadRowAgain(int key, const QVariant &since) {
  const auto row = database_.FirstRow(pass_ == Pass::Meals ? kReadMealAgain : kReadBuffetAgain,
                                      {kHandOutSource, since, key}, Rerun::OnFreshSession);
  if (!row)
    return RowState::Unread;
  if (row->isEmpty())
    return RowState::Gone;
  if (row->value(1).toInt() == 1)
    return RowState::HandedOutSince;
  return row->value(0).toInt() == 1 ? RowState::HandedOut : RowState::Open;
}

void CanteenItems::ReportMark(const QString &what, int key) { ShowMsg(what.arg(key), mkError); }
