#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

// The fuzzer's bytes taken apart in order: lines for the texts (so that the seeds stay
// readable) and single bytes for small numbers. Reading past the end gives empty values.
class FuzzInput {
public:
  FuzzInput(const uint8_t *data, size_t size)
      : bytes_(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))) {}

  bool atEnd() const { return pos_ >= bytes_.size(); }
  uint8_t byte();
  // The bytes up to the next "\n" (not included) or the end.
  QByteArray line();
  // line() read as code page 1250, as the program's texts are.
  QString text() { return fromBytes(line()); }
  // Lines up to an empty line or the end, as texts.
  QStringList textBlock();
  // Everything not read yet.
  QByteArray rest();

  static QString fromBytes(const QByteArray &bytes);

private:
  QByteArray bytes_;
  qsizetype pos_ = 0;
};

// Stops the run with the broken promise's description, so libFuzzer keeps the input.
void Require(bool condition, const char *what);

// A folder for the files a target works on, on tmpfs when there is one; made once per run.
QString ScratchFolder();

// Every target runs with a Qt application object (locale, event types, timers): this file's
// LLVMFuzzerInitialize creates it once, before the first input.
