#pragma once

#include "data/error.h"

#include <mutex>

// The failure of every audio component: a message text only.
class EAuException : public Error {
public:
  using Error::Error;
};

// Taken while a run-time loaded audio library (loudness analysis, tag writer) is loaded, so two
// pipelines never load the same library at once.
std::mutex &LibraryLoadLock();
