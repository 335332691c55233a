/*
 * Opens in the constructor, read-only or read-write and truncated, throwing Qt's error text on
 * failure.
 */
#include "audio/au_file_stream.h"

#include "audio/au_exception.h"

TAuFileStream::TAuFileStream(const QString &fileName, Mode mode) : QFile(fileName) {
  const OpenMode how = mode == ForReading ? OpenMode(ReadOnly) : OpenMode(ReadWrite | Truncate);
  if (!open(how))
    throw EAuException(errorString());
}
