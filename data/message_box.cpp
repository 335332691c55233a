/*
 * Sends the program's message boxes to the current MessageBoxes sink: non-modal Qt boxes that fold
 * repeats of a message while it is open, or one line each on standard error. ShowMsg, ShowWarning
 * and ShowErrorFmt all go through CurrentMessageBoxes.
 */
#include "data/message_box.h"

#include "data/program_log.h"

#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

QString MsgCaption(int kind) {
  switch (kind) {
  case mkWarning:
    return QStringLiteral("Varování");
  case mkError:
    return QStringLiteral("CHYBA");
  case mkInformation:
    return QStringLiteral("Informace");
  case mkConfirmation:
    return QStringLiteral("Potvrzení");
  default:
    return QString();
  }
}

void QtMessageBoxes::show(const QString &text, int kind) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (kind) {
  case mkWarning:
    icon = QMessageBox::Warning;
    break;
  case mkError:
    icon = QMessageBox::Critical;
    break;
  case mkInformation:
    icon = QMessageBox::Information;
    break;
  case mkConfirmation:
    icon = QMessageBox::Question;
    break;
  }
  // Caption and text together key the open boxes, so the same text under another kind opens its
  // own box.
  const QString key = MsgCaption(kind) + QStringLiteral(": ") + text;
  // While a box with this key is open, a repeat only raises its count instead of opening another
  // window.
  if (open_.contains(key)) {
    ++open_[key];
    return;
  }
  open_.insert(key, 0);
  auto *box = new QMessageBox(icon, MsgCaption(kind), text);
  box->addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  // On closing, the key is freed and, if repeats came meanwhile, one program-log line records how
  // many; the box deletes itself on close.
  QObject::connect(box, &QMessageBox::finished, box, [this, key] {
    const int repeats = open_.take(key);
    if (repeats > 0)
      ProgramLog(QStringLiteral("%1 (%2x znovu, zatímco bylo otevřeno)").arg(key).arg(repeats));
  });
  box->show();
}

void StderrMessageBoxes::show(const QString &text, int kind) {
  const QByteArray line = (MsgCaption(kind) + QStringLiteral(": ") + text).toUtf8();
  std::fprintf(stderr, "%s\n", line.constData());
}

namespace {

MessageBoxes *installed = nullptr;

} // namespace

MessageBoxes &CurrentMessageBoxes() {
  static QtMessageBoxes qtBoxes;
  // With nothing installed the Qt boxes, made on first use, are the sink; SetMessageBoxes(nullptr)
  // goes back to them.
  return installed ? *installed : qtBoxes;
}

void SetMessageBoxes(MessageBoxes *boxes) { installed = boxes; }

void ShowMsg(const QString &text, int kind) { CurrentMessageBoxes().show(text, kind); }

void ShowWarning(const QString &text) { ShowMsg(text, mkWarning); }

void ShowErrorFmt(const QString &format, const FormatArgs &args) {
  ShowMsg(Format(format, args), mkError);
}
