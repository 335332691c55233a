#include "app/headless.h"

#include "app/udata.h"
#include "data/log_file.h"
#include "reader/chip_reader.h"

#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

void HeadlessMessageBoxes::show(const QString &text, int kind) {
  const QString line = MsgCaption(kind) + QStringLiteral(": ") + text;
  // A chip code or a server's text in the message must not send a terminal sequence.
  std::fprintf(stderr, "%s\n",
               EscapeControlCharacters(line, LineBreaks::EscapeAll).toLocal8Bit().constData());
  std::fflush(stderr);
  // Standard error has it even when the log cannot be written.
  LogProgramLine(line);
}

HeadlessCounter::HeadlessCounter(Tdat &dat, int inputFd)
    : dat(dat), inputFd_(inputFd), klav_(std::make_unique<ChipReader>(this)),
      lines_(kMaxInputLineBytes) {
  connect(klav_.get(), &ChipReader::codeRead, this,
          [this](const QString &code) { this->dat.Announce(code); });
  lines_.onLine = [this](const QByteArray &line) {
    const QString code = QString::fromLocal8Bit(line.trimmed());
    if (!code.isEmpty())
      this->dat.Announce(code);
  };
  lines_.onDropped = [](qint64 length) {
    LogProgramLine(QStringLiteral("Standard input: a line of %1 bytes dropped (longest %2)")
                       .arg(length)
                       .arg(kMaxInputLineBytes));
  };
  notifier_ = new QSocketNotifier(inputFd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &HeadlessCounter::readInput);
}

HeadlessCounter::~HeadlessCounter() = default;

bool HeadlessCounter::Start() {
  const bool started =
      klav_->Start(dat.nast.ItemByValueName(QStringLiteral("ReaderDevice"))->AsString());
  dat.status.ReaderStarted(started, QStringLiteral("standard input only"));
  return started;
}

void HeadlessCounter::readInput() {
  if (lines_.delivering()) {
    // A line is being served and lets events through: the pipe holds what follows until it
    // is done, so a diner queued behind is served next, however fast the input comes.
    notifier_->setEnabled(false);
    return;
  }
  char buffer[4096];
  const ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
  if (n <= 0) {
    // End of input (or a closed terminal): the reader keeps working without it.
    notifier_->setEnabled(false);
    lines_.finish();
    return;
  }
  lines_.feed(QByteArrayView(buffer, n));
  notifier_->setEnabled(true);
}
