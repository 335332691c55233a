/*
 * Writes records to size-bounded log files and folds runs of identical failures into one record
 * plus a repeat count. AppendLogRecord is the single writer: it escapes control characters, cuts
 * the record, rotates the file to "<name>.1" before it would grow too large, and reports a failed
 * write once per log through FailingLogs. LogFailure, EndFailureRun and EndAllFailureRuns share
 * the per-file FailureRuns map under one mutex.
 */
#include "data/log_file.h"

#include "data/text_utils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

namespace {

// Logs whose last write failed and has been reported.
QSet<QString> &FailingLogs() {
  static QSet<QString> failing;
  return failing;
}

// A log is reported only on its first failure; AppendLogRecord removes it from the set after a
// successful write, so a later failure is reported anew.
void ReportWriteFailure(const QString &fileName, const QString &reason) {
  if (FailingLogs().contains(fileName))
    return;
  FailingLogs().insert(fileName);
  std::fprintf(stderr,
               "Hlasatel: cannot write the log %s (%s); its records are lost until it "
               "can be written again\n",
               qPrintable(fileName), qPrintable(reason));
  std::fflush(stderr);
}

bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

QString Escaped(char16_t c) {
  switch (c) {
  case u'\r':
    return QStringLiteral("\\r");
  case u'\n':
    return QStringLiteral("\\n");
  case u'\t':
    return QStringLiteral("\\t");
  default:
    // Any other control character becomes \x with two lower-case hex digits, e.g. ESC gives
    // "\x1b".
    return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
  }
}

QString CutToSize(const QString &record) {
  if (record.size() <= kMaxLogRecordChars)
    return record;
  // The length is counted after escaping; a 20000-character record keeps its first 16384
  // characters and notes 3616 more.
  return record.left(kMaxLogRecordChars) + QStringLiteral("\r\n#... %1 more characters not logged")
                                               .arg(record.size() - kMaxLogRecordChars);
}

struct FailureRun {
  QString key;
  int repeats = 0;
  QDateTime lastRepeat;
};

std::map<QString, FailureRun> &FailureRuns() {
  static std::map<QString, FailureRun> runs;
  return runs;
}

std::mutex &FailureRunsMutex() {
  static std::mutex mutex;
  return mutex;
}

// A run without repeats writes nothing; otherwise one record gives the count and the time of the
// last repeat as day.month.year / time.
void WriteRepeatCount(const QString &fileName, const FailureRun &run) {
  if (run.repeats == 0)
    return;
  AppendLogRecord(fileName,
                  QStringLiteral("#REPEATED : %1 more times, the last at %2")
                      .arg(run.repeats)
                      .arg(run.lastRepeat.toString(QStringLiteral("dd.MM.yyyy / HH:mm:ss"))));
}

} // namespace

QString EscapeControlCharacters(const QString &text, LineBreaks lineBreaks) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (!IsControl(c)) {
      out += QChar(c);
    } else if (lineBreaks == LineBreaks::KeepCrLf && c == u'\r' && i + 1 < text.size() &&
               text[i + 1] == QLatin1Char('\n')) {
      out += QLatin1String("\r\n");
      ++i;
    } else {
      out += Escaped(c);
    }
  }
  return out;
}

bool AppendLogRecord(const QString &fileName, const QString &record) {
  const QByteArray bytes =
      (CutToSize(EscapeControlCharacters(record, LineBreaks::KeepCrLf)) + QStringLiteral("\r\n"))
          .toUtf8();
  const QFileInfo info(fileName);
  // The folder is made on every call, so a log whose folder was removed is recreated.
  QDir().mkpath(info.absolutePath());
  // Rotation comes before the write that would pass the limit, so the new record starts a fresh
  // file; the old "<name>.1" is removed first so the rename can take its name.
  if (info.exists() && info.size() + bytes.size() > kMaxLogFileBytes) {
    const QString older = fileName + QStringLiteral(".1");
    QFile::remove(older);
    QFile::rename(fileName, older);
  }
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    ReportWriteFailure(fileName, file.errorString());
    return false;
  }
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    ReportWriteFailure(fileName, file.errorString());
    return false;
  }
  FailingLogs().remove(fileName);
  return true;
}

void LogFailure(const QString &fileName, const QString &key, const QString &record) {
  std::lock_guard lock(FailureRunsMutex());
  FailureRun &run = FailureRuns()[fileName];
  // A run the map has just created has a null key, which matches nothing, so a file's first
  // failure is always written; a stored null key becomes empty, and since Qt compares null and
  // empty strings as equal, a later null or empty key counts as its repeat.
  if (!run.key.isNull() && run.key == key) {
    ++run.repeats;
    run.lastRepeat = QDateTime::currentDateTime();
    return;
  }
  // A different failure ends the current run: its repeat count is written before the new failure's
  // record.
  WriteRepeatCount(fileName, run);
  run = FailureRun{key.isNull() ? QStringLiteral("") : key, 0, {}};
  AppendLogRecord(fileName, record);
}

void EndFailureRun(const QString &fileName) {
  std::lock_guard lock(FailureRunsMutex());
  auto found = FailureRuns().find(fileName);
  if (found == FailureRuns().end())
    return;
  // With the run erased, the next failure of this file is written whole even if it equals the last
  // one.
  WriteRepeatCount(fileName, found->second);
  FailureRuns().erase(found);
}

void EndAllFailureRuns() {
  std::lock_guard lock(FailureRunsMutex());
  for (const auto &[fileName, run] : FailureRuns())
    WriteRepeatCount(fileName, run);
  FailureRuns().clear();
}

QString FailureKey(const QString &sqlState, int nativeError, const QString &message,
                   const QString &statement) {
  // The client's errors of a link that cannot be made or was lost: can't connect (2002,
  // 2003), unknown host (2005), gone away (2006), lost (2013, 2055).
  static const int linkErrors[] = {2002, 2003, 2005, 2006, 2013, 2055};
  const bool linkFailure =
      sqlState.startsWith(QLatin1String("08")) ||
      std::find(std::begin(linkErrors), std::end(linkErrors), nativeError) != std::end(linkErrors);
  QString failure;
  if (linkFailure)
    failure = QStringLiteral("link");
  else if (nativeError != 0)
    failure = sqlState + QLatin1Char('/') + QString::number(nativeError);
  else {
    static const QRegularExpression number(QStringLiteral("\\d+"));
    // Without a native error the message's digits become '#', so "timeout after 30 s" and "timeout
    // after 31 s" give the same key.
    failure = sqlState + QLatin1Char('/') + QString(message).replace(number, QStringLiteral("#"));
  }
  // The statement follows after a newline, so the same error from two statements gives two keys.
  return failure + QLatin1Char('\n') + statement;
}

namespace {
QString &LogFolderSet() {
  static QString folder;
  return folder;
}
} // namespace

void SetLogFolder(const QString &folder) { LogFolderSet() = folder; }

QString LogFilePath(const QString &name) {
  const QString folder = LogFolderSet().isEmpty() ? LogFolder() : LogFolderSet();
  return AddBackslash(folder) + name + QStringLiteral(".log");
}

void LogProgramLine(const QString &line) {
  // The line is escaped with EscapeAll, so even CR LF stays on one line, and AppendLogRecord's own
  // escaping finds nothing more to change.
  AppendLogRecord(LogFilePath(QStringLiteral("hlasatel")),
                  QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') +
                      EscapeControlCharacters(line, LineBreaks::EscapeAll));
}
