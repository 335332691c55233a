#include "app/headless.h"

#include "app/announce_rules.h"
#include "app/udata.h"
#include "data/text_utils.h"
#include "reader/hook_kb.h"
#include "reader/tcp_klavesnice.h"

#include <QDateTime>
#include <QDir>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

void HeadlessMessageBoxes::show(const QString &text, int kind) {
  const QString line = MsgCaption(kind) + QStringLiteral(": ") + text;
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
  const QString dir = AppPath() + QStringLiteral("LOGS/");
  try {
    QDir().mkpath(dir);
    AppendTextToFile(dir + QStringLiteral("hlasatel.log"),
                     QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + line);
  } catch (const Error &) {
    // Standard error has it; a log that cannot be written must not stop the counter.
  }
}

HeadlessCounter::HeadlessCounter(Tdat &dat, int inputFd)
    : dat(dat), inputFd_(inputFd), klav_(std::make_unique<TcpKlavesnice>(this)) {
  klav_->setConfCtecka(
      {QStringLiteral("[,],12,tzcip,500,F,F"), QStringLiteral(";, ,11,tzcip,500,F,T")});
  klav_->OnPrecteno = [this](TZaznam &Vysl) {
    const QString code = CodeFromReader(Vysl.Typ, Vysl.KodObraceny);
    if (!code.isEmpty())
      this->dat.Announce(code);
  };
  notifier_ = new QSocketNotifier(inputFd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &HeadlessCounter::readInput);
}

HeadlessCounter::~HeadlessCounter() = default;

bool HeadlessCounter::Start() {
  klav_->SpustCteni();
  return HookKB(dat.nast.ItemByValueName(QStringLiteral("ReaderDevice"))->AsString());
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
