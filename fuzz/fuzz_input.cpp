#include "fuzz/fuzz_input.h"

#include "data/cp1250.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

uint8_t FuzzInput::byte() { return atEnd() ? 0 : uint8_t(bytes_[pos_++]); }

QByteArray FuzzInput::line() {
  if (atEnd())
    return {};
  qsizetype end = bytes_.indexOf('\n', pos_);
  if (end < 0)
    end = bytes_.size();
  QByteArray result = bytes_.mid(pos_, end - pos_);
  pos_ = end + 1;
  return result;
}

QStringList FuzzInput::textBlock() {
  QStringList lines;
  while (!atEnd()) {
    const QByteArray next = line();
    if (next.isEmpty())
      break;
    lines << fromBytes(next);
  }
  return lines;
}

QByteArray FuzzInput::rest() {
  QByteArray result = atEnd() ? QByteArray() : bytes_.mid(pos_);
  pos_ = bytes_.size();
  return result;
}

QString FuzzInput::fromBytes(const QByteArray &bytes) { return fromCp1250(bytes); }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  static int argc = 1;
  static char name[] = "fuzz";
  static char *argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);
  return 0;
}

void Require(bool condition, const char *what) {
  if (condition)
    return;
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

QString ScratchFolder() {
  static QTemporaryDir *folder = [] {
    const QString shm = QStringLiteral("/dev/shm");
    const QString base = QDir(shm).exists() ? shm : QDir::tempPath();
    return new QTemporaryDir(base + QStringLiteral("/hlasatel-fuzz-XXXXXX"));
  }();
  return folder->path();
}
