#pragma once

#include <QFile>
#include <QString>

// A file opened for an audio component: for reading (the file must exist) or created for
// writing (an existing file is replaced). A refusal raises EAuException with the system's text.
class TAuFileStream : public QFile {
public:
  enum Mode { ForReading, ForWriting };
  TAuFileStream(const QString &fileName, Mode mode);
};
