#pragma once

#include "counter/announcement.h"

#include <QVariant>

class SqlSession;
class TStringsCont;

// Today's items of a code from the canteen's database, marked with the named commands on the
// same session. The code's lock is a named lock of the database server, held by this
// terminal's session: it spares a second terminal on that server from announcing the code at
// the same moment, but guarantees nothing (a reconnect drops it, cluster nodes do not share
// it). What keeps an item handed out once is the mark: it changes the row only when it is not
// handed out yet, and the outcome is read from the rows it changed and, when that is not
// plain, from the row read again.
class CanteenItems : public ItemSource {
public:
  CanteenItems(SqlSession &database, const TStringsCont &sqlTexts);

  // Seconds a terminal waits for another one announcing the same code.
  static constexpr int kLockWaitS = 5;
  // The hand-out source the marks write (VydanoZdroj, id_vyd).
  static constexpr int kHandOutSource = 10;
  // The server's lock name of a code: a fixed prefix and a hash, so any code makes a name
  // within the server's 64 characters and with nothing to quote.
  static QString LockName(const QString &code);

  bool LockCode(const QString &code) override;
  // Logs it when the lock was lost meanwhile with the session that held it.
  void UnlockCode() override;
  bool OpenPass(Pass pass, const QString &code) override;
  int RowCount() const override;
  const RecordSource &Row() const override;
  QString TextField(const QString &name) const override;
  int IntField(const QString &name) const override;
  void Next() override;
  // A mark whose reply was lost with the connection is resolved by reading the row again on
  // a fresh session: handed out by this source at or after the server's time read just
  // before the mark was sent, it is this terminal's own mark.
  MarkOutcome MarkHandedOut() override;

private:
  // The row as read again: gone, not handed out, handed out, or handed out by a mark sent at
  // or after `since` (a server time; null never matches).
  enum class RowState { Unread, Gone, Open, HandedOut, HandedOutSince };
  RowState ReadRowAgain(int key, const QVariant &since);
  void ReportMark(const QString &what, int key);

  SqlSession &database_;
  const TStringsCont &sqlTexts_;
  Pass pass_ = Pass::Meals;
  QString heldLock_;
  QString lockedCode_;
  quint64 lockSession_ = 0;
};
