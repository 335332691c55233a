#pragma once

#include "data/record_source.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The program folder: the folder that holds Hlasatel.ini, LOGS/ and the recordings, ending
// in "/", created when missing. Chosen by SetProgramFolder (from --home), else
// $HLASATEL_HOME, else the executable's folder (ExecutableFolderAsProgramFolder), else
// $XDG_DATA_HOME/hlasatel/.
QString AppPath();
// exeDir with "/" appended when it may serve as the program folder: writable and not an
// installed copy (one with share/hlasatel/ beside its folder, as in /usr/bin); else empty.
QString ExecutableFolderAsProgramFolder(const QString &exeDir);
// Fixes the program folder (an empty text restores the automatic choice).
void SetProgramFolder(const QString &folder);

// s with "/" appended, unless s is empty or already ends in "/".
QString AddBackslash(const QString &s);

// The template with every "#name#" replaced by the text of the row's field of that name
// (matched without regard to case); "#$E#" becomes a line break when no field is so named;
// any other placeholder stays as it is. record may be null.
QString FillFromRecord(const RecordSource *record, const QString &templ);

// Clears list and fills it with the pieces of text between delimiters; a last empty piece
// is dropped. With dequote, a text starting with '"' is read as one quoted text first.
void SplitToList(const QString &text, QChar delimiter, QStringList &list, bool dequote);

// Field number index (0 is the first) of a delimited line; empty when there is none.
QString GetSepField(const QString &text, QChar delimiter, int index, bool removeQuotes);

// Every character found in chars replaced by replacement (dropped when it is empty).
QString RemoveCharSet(const QString &text, const QString &chars, const QString &replacement);

// Czech and Slovak accented letters replaced by their plain letters; length unchanged.
QString StripAccents(const QString &text);

// text filled with copies of fill up to width characters (at most 255 of filling), at the
// left or the right; a text already width long or longer is returned unchanged.
QString PadStr(const QString &fill, const QString &text, int width, bool atLeft);

// An integer in text: an optional sign, then decimal digits, or "$" (with cHex also "0x")
// and hexadecimal digits; nothing for any other text.
std::optional<qint64> ParseInteger(const QString &text, bool cHex);

// text as a signed 32-bit decimal integer ("$" prefix: hexadecimal), else defaultValue.
int StrToIntDefault(const QString &text, int defaultValue);

// True exactly when text equals trueWord, case-sensitive.
bool StrIsTrue(const QString &text, const QString &trueWord);

// "yyyy-mm-dd".
QString DateToSQL(const QDate &date);

QString IfThenStr(bool condition, const QString &whenTrue, const QString &whenFalse);
int IfThenInt(bool condition, int whenTrue, int whenFalse);

// Clears list and fills it with the names (no path) of the folder's files, not folders,
// whose names match the shell wildcard mask. A missing folder gives an empty list.
void ListFiles(const QString &folder, const QString &mask, QStringList &list);

// Appends text and CR LF to the file (UTF-8), creating it when needed. Throws EFileError
// when the file cannot be opened or created.
void AppendTextToFile(const QString &fileName, const QString &text);
