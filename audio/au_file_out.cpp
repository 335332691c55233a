/*
 * Creates and releases the file stream that TAuFileOut writes to.
 */
#include "audio/au_file_out.h"

TAuStreamedOutput::~TAuStreamedOutput() = default;

void TAuFileOut::CreateFile() {
  FStream = std::make_unique<TAuFileStream>(FFileName, TAuFileStream::ForWriting);
}

void TAuFileOut::CloseFile() { FStream.reset(); }
