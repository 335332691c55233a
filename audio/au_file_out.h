#pragma once

#include "audio/au_file_stream.h"
#include "audio/au_output.h"
#include "audio/au_tags.h"

#include <memory>

// An output writing a file stream.
class TAuStreamedOutput : public TAuOutput {
public:
  using TAuOutput::TAuOutput;
  ~TAuStreamedOutput() override;

protected:
  std::unique_ptr<TAuFileStream> FStream;
  bool FStreamAttached = false;
};

// An output writing the file named by FileName. The file is always created anew without
// sharing; ShareMode is kept for the caller but changes nothing.
class TAuFileOut : public TAuStreamedOutput {
public:
  using TAuStreamedOutput::TAuStreamedOutput;

  QString FileName() const { return FFileName; }
  void SetFileName(const QString &name) { FFileName = name; }
  uint16_t ShareMode() const { return FShareMode; }
  void SetShareMode(uint16_t mode) { FShareMode = mode; }

protected:
  // Creates (or replaces) the file; EAuException with the system's text when refused.
  void CreateFile();
  void CloseFile();

  QString FFileName;
  uint16_t FShareMode = 0;
};

// A file output that writes tag sets with its file; they stay empty unless a caller fills them.
class TAuTaggedFileOut : public TAuFileOut {
public:
  using TAuFileOut::TAuFileOut;

  TId3v1Tags &Id3v1Tags() { return FId3v1Tags; }
  TId3v2Tags &Id3v2Tags() { return FId3v2Tags; }
  TAPEv2Tags &APEv2Tags() { return FAPEv2Tags; }

protected:
  TId3v1Tags FId3v1Tags;
  TId3v2Tags FId3v2Tags;
  TAPEv2Tags FAPEv2Tags;
};
