#include "app/headless.h"

#include "app/udata.h"
#include "data/text_utils.h"
#include "reader/chip_reader.h"

#include <QDateTime>
#include <QDir>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

void HeadlessMessageBoxes::show(const QString &text, int kind) {
  const QString line = MsgCaption(kind) + QStringLiteral(": ") + text;
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
  const QString dir = LogFolder();
  try {
    QDir().mkpath(dir);
    AppendTextToFile(dir + QStringLiteral("hlasatel.log"),
                     QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + line);
  } catch (const Error &) {
    // Standard error has it; a log that cannot be written must not stop the counter.
  }
}

HeadlessCounter::HeadlessCounter(Tdat &dat, int inputFd)
    : dat(dat), inputFd_(inputFd), klav_(std::make_unique<ChipReader>(this)) {
  connect(klav_.get(), &ChipReader::codeRead, this,
          [this](const QString &code) { this->dat.Announce(code); });
  notifier_ = new QSocketNotifier(inputFd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &HeadlessCounter::readInput);
}

HeadlessCounter::~HeadlessCounter() = default;

bool HeadlessCounter::Start() {
  return klav_->Start(dat.nast.ItemByValueName(QStringLiteral("ReaderDevice"))->AsString());
}

void HeadlessCounter::readInput() {
  char buffer[4096];
  const ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
  if (n <= 0) {
    // End of input (or a closed terminal): the reader keeps working without it.
    notifier_->setEnabled(false);
    if (!pending_.trimmed().isEmpty())
      dat.Announce(QString::fromLocal8Bit(pending_.trimmed()));
    pending_.clear();
    return;
  }
  pending_.append(buffer, n);
  qsizetype end;
  while ((end = pending_.indexOf('\n')) >= 0) {
    const QString code = QString::fromLocal8Bit(pending_.left(end).trimmed());
    pending_.remove(0, end + 1);
    if (!code.isEmpty())
      dat.Announce(code);
  }
}
