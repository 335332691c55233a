/*
 * Logs each missing clip identifier once per day through the given writer. The default writer
 * appends to a file under LOGS and ignores errors.
 */
#include "counter/missing_clip_log.h"

#include "data/error.h"
#include "data/text_utils.h"

#include <QDir>

MissingClipLog::MissingClipLog(Writer write) : write_(std::move(write)) {}

void MissingClipLog::Missing(const QString &ident, const QString &item, const QString &code,
                             const QDateTime &now, const QString &reason) {
  // When the day changes, the set is cleared, so each identifier is logged again once on the new
  // day.
  if (now.date() != day_) {
    day_ = now.date();
    logged_.clear();
  }
  // The identifier is lowercased, so "Polevka" and "polevka" give one line.
  const QString key = ident.toLower();
  if (logged_.contains(key))
    return;
  logged_.insert(key);
  QString line = QStringLiteral("%1 Chybí nahrávka \"%2\" (položka %3, kód %4)")
                     .arg(now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), ident, item, code);
  if (!reason.isEmpty())
    line += QStringLiteral(": ") + reason;
  write_(line);
}

void AppendMissingClipLine(const QString &line) {
  const QString dir = AppPath() + QStringLiteral("LOGS/");
  try {
    QDir().mkpath(dir);
    AppendTextToFile(dir + QStringLiteral("chybejici_nahravky.log"), line);
  } catch (const Error &) {
  }
}
