/*
 * Writes one timestamped line to hlasatel.log, creating its folder first; an Error thrown while
 * creating or writing drops the line.
 */
#include "data/program_log.h"

#include "data/ado_query_x.h"
#include "data/error.h"
#include "data/text_utils.h"

#include <QDateTime>
#include <QDir>

void ProgramLog(const QString &line) {
  // LogDir, when set, replaces the program folder's LOGS/.
  const QString dir = LogDir.isEmpty() ? AppPath() + QStringLiteral("LOGS/") : LogDir;
  try {
    QDir().mkpath(dir);
    AppendTextToFile(QDir(dir).filePath(QStringLiteral("hlasatel.log")),
                     QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + line);
  } catch (const Error &) {
    // The line is lost; the counter goes on.
  }
}
