/*
 * Routes ConfirmMsg to the installed Confirmations sink, or to a function-local QtConfirmations
 * when none is installed; SetConfirmations(nullptr) goes back to the Qt box.
 */
#include "controls/confirmation.h"

#include "data/message_box.h"

#include <QMessageBox>
#include <QPushButton>

bool QtConfirmations::ask(const QString &text) {
  QMessageBox box(QMessageBox::Question, MsgCaption(mkConfirmation), text);
  QPushButton *yes = box.addButton(QStringLiteral("Ano"), QMessageBox::YesRole);
  QPushButton *no = box.addButton(QStringLiteral("Ne"), QMessageBox::NoRole);
  // No is also the escape button, so Enter and Esc both answer no.
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

namespace {

Confirmations *installed = nullptr;

} // namespace

Confirmations &CurrentConfirmations() {
  static QtConfirmations qtConfirmations;
  return installed ? *installed : qtConfirmations;
}

void SetConfirmations(Confirmations *confirmations) { installed = confirmations; }

bool ConfirmMsg(const QString &text) { return CurrentConfirmations().ask(text); }
