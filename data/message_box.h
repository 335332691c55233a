#pragma once

#include "data/format.h"

#include <QHash>
#include <QString>

// Kinds of the program's message boxes; the caption follows the kind.
enum MsgKind { mkWarning = 0, mkError = 1, mkInformation = 2, mkConfirmation = 3 };

// "Varování", "CHYBA", "Informace" or "Potvrzení".
QString MsgCaption(int kind);

// Where message boxes go: a Qt box in the program, the log in headless mode, a recorder in
// tests.
class MessageBoxes {
public:
  virtual ~MessageBoxes() = default;
  // Shows the text to the operator; returns at once, the box stays until acknowledged.
  virtual void show(const QString &text, int kind) = 0;
};

// QMessageBox with the kind's icon and caption and one "Ok" button. The boxes are not modal:
// the counter goes on reading and announcing while one is open. A message that is already
// open is not shown again; its repeats are counted in LOGS/hlasatel.log when it is closed.
class QtMessageBoxes : public MessageBoxes {
public:
  void show(const QString &text, int kind) override;

private:
  // Repeats of each open message, by caption and text.
  QHash<QString, int> open_;
};

// Writes each box as one line to standard error, for runs without windows.
class StderrMessageBoxes : public MessageBoxes {
public:
  void show(const QString &text, int kind) override;
};

// The boxes in use: Qt boxes unless another sink was installed. Not owned.
MessageBoxes &CurrentMessageBoxes();
void SetMessageBoxes(MessageBoxes *boxes);

void ShowMsg(const QString &text, int kind);
void ShowWarning(const QString &text);
void ShowErrorFmt(const QString &format, const FormatArgs &args);
