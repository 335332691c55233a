#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file's whole content so that a crash or power cut at any moment leaves either
// the old file or the new one, never a mixture or an empty file: the bytes go to a temporary
// file beside it, which is flushed to the disk and then renamed over the old one. A symbolic
// link is followed, so the file it points to is replaced. The permissions of an existing file
// are kept, and a read-only file (no write permission for us, or none for anyone) is refused,
// never replaced. Throws EFileError, naming the file and why, when the file cannot be written;
// the old file is then untouched.
void WriteFileAtomically(const QString &fileName, const QByteArray &bytes);
