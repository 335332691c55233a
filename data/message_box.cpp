#include "data/message_box.h"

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

void StderrMessageBoxes::show(const QString &text, int kind) {
  const QByteArray line = (MsgCaption(kind) + QStringLiteral(": ") + text).toUtf8();
  std::fprintf(stderr, "%s\n", line.constData());
}

namespace {

MessageBoxes *installed = nullptr;

} // namespace

MessageBoxes &CurrentMessageBoxes() {
  static StderrMessageBoxes stderrBoxes;
  return installed ? *installed : stderrBoxes;
}

void SetMessageBoxes(MessageBoxes *boxes) { installed = boxes; }

void ShowMsg(const QString &text, int kind) { CurrentMessageBoxes().show(text, kind); }

void ShowWarning(const QString &text) { ShowMsg(text, mkWarning); }

void ShowErrorFmt(const QString &format, const FormatArgs &args) {
  ShowMsg(Format(format, args), mkError);
}
