#pragma once

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <functional>

// The log of clips that an announcement wanted and the voice table lacked, so that the
// canteen knows what to record: one line per identifier and day, naming the item and the
// code that asked for it. A busy counter asks for the same word hundreds of times a day.
class MissingClipLog {
public:
  using Writer = std::function<void(const QString &line)>;
  explicit MissingClipLog(Writer write);

  // Writes the line unless the identifier (any letter case) was logged on now's day already.
  // A clip that exists but cannot be played counts as missing; `reason` then says why.
  void Missing(const QString &ident, const QString &item, const QString &code, const QDateTime &now,
               const QString &reason = QString());

private:
  Writer write_;
  QDate day_;
  QSet<QString> logged_; // lower case, on day_
};

// Appends the line to LOGS/chybejici_nahravky.log in the program folder. A log that cannot be
// written is left out: it must not stop the counter.
void AppendMissingClipLine(const QString &line);
