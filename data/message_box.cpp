#include "data/message_box.h"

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
  QMessageBox box(icon, MsgCaption(kind), text);
  box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
  box.exec();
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
  return installed ? *installed : qtBoxes;
}

void SetMessageBoxes(MessageBoxes *boxes) { installed = boxes; }

void ShowMsg(const QString &text, int kind) { CurrentMessageBoxes().show(text, kind); }

void ShowWarning(const QString &text) { ShowMsg(text, mkWarning); }

void ShowErrorFmt(const QString &format, const FormatArgs &args) {
  ShowMsg(Format(format, args), mkError);
}
