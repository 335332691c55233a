#pragma once

#include "counter/announcement.h"

class SqlSession;
class TStringsCont;

// Today's items of a code from the canteen's database, marked with the named commands on the
// same session. The code's lock is a named lock of the database server, held by this
// terminal's session.
class CanteenItems : public ItemSource {
public:
  CanteenItems(SqlSession &database, const TStringsCont &sqlTexts);

  // Seconds a terminal waits for another one announcing the same code.
  static constexpr int kLockWaitS = 5;
  // The server's lock name of a code: a fixed prefix and a hash, so any code makes a name
  // within the server's 64 characters and with nothing to quote.
  static QString LockName(const QString &code);

  bool LockCode(const QString &code) override;
  void UnlockCode() override;
  bool OpenPass(Pass pass, const QString &code) override;
  int RowCount() const override;
  const RecordSource &Row() const override;
  QString TextField(const QString &name) const override;
  int IntField(const QString &name) const override;
  void Next() override;
  bool MarkHandedOut() override;

private:
  SqlSession &database_;
  const TStringsCont &sqlTexts_;
  Pass pass_ = Pass::Meals;
  QString heldLock_;
};
