#pragma once

#include <QString>

// Bounded log files. A record longer than kMaxLogRecordChars is cut (its head kept, the
// number of characters left out noted); a file that would grow past kMaxLogFileBytes is
// first renamed to "<name>.1" (replacing an older one), so one log takes at most twice that
// on disk. A log that cannot be written never throws: the failure is reported once on
// standard error (again only after the file has been written since) and the caller goes on.

inline constexpr qsizetype kMaxLogRecordChars = 16 * 1024;
inline constexpr qint64 kMaxLogFileBytes = 4 * 1024 * 1024;

// How EscapeControlCharacters treats a CR LF pair: kept as the line break of a record of
// several lines, or escaped in a text that must stay on one line.
enum class LineBreaks { KeepCrLf, EscapeAll };
// The text with every control character (C0, DEL, C1) written as an escape ("\r", "\n",
// "\t", "\x1b"), so that a value from outside (a chip code, a server's message) can neither
// start a false record nor send a terminal sequence to whoever reads the log.
QString EscapeControlCharacters(const QString &text, LineBreaks lineBreaks);

// Appends the record (control characters escaped, CR LF line breaks kept; cut to size) and
// CR LF to the file, creating it and its folder when
// needed. False when it could not be written.
bool AppendLogRecord(const QString &fileName, const QString &record);

// Logs failures so that a run of identical ones costs one record: the first is written
// whole, repeats are only counted, and when the run ends (a different failure, or
// EndFailureRun after a success) one line tells how many repeats there were.
// key: what makes two failures the same (for a query, FailureKey).
void LogFailure(const QString &fileName, const QString &key, const QString &record);
// What makes two failures of a statement the same, not the free text around them: a lost or
// refused link to the server (SQLSTATE class 08, or the client's own errors of it) is one
// failure whatever the system error the text carries ("system error: 11", "(115)"); another
// error with the server's error number is that number and its SQLSTATE; an error without
// one is its text with every number left out. Then the statement.
QString FailureKey(const QString &sqlState, int nativeError, const QString &message,
                   const QString &statement);
// Ends the run of failures of the file, writing its repeat count if there were repeats.
void EndFailureRun(const QString &fileName);
// Ends every open run (at the end of the program). Safe from any thread: a program stopped by
// a signal may end its runs from another thread than the one that logs them.
void EndAllFailureRuns();

// Sets the folder of the logs (with or without a trailing "/"), created with its parents by
// the first record; empty goes back to the program folder's "LOGS/".
void SetLogFolder(const QString &folder);
// The log file of a name: the folder set above (else the program folder's "LOGS/") + name +
// ".log".
QString LogFilePath(const QString &name);
// Appends the line, after the date and time, to the program's own log, LOGS/hlasatel.log;
// every control character of it is escaped, so it stays one line.
void LogProgramLine(const QString &line);
