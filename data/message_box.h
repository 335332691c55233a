#pragma once

#include "data/format.h"

#include <QHash>
#include <QString>

// Kinds of the program's message boxes; the caption follows the kind.
enum MsgKind { mkWarning = 0, mkError = 1, mkInformation = 2, mkConfirmation = 3 };

// "Varování", "CHYBA", "Informace" or "Potvrzení".
QString MsgCaption(int kind);

// Where message boxes go: a Qt box in the program's window (app/qt_message_boxes.h), the log
// in headless mode, a recorder in tests.
class MessageBoxes {
public:
  virtual ~MessageBoxes() = default;
  // Shows the text to the operator; returns at once, the box stays until acknowledged.
  virtual void show(const QString &text, int kind) = 0;
};

// Writes each box as one line to standard error, for runs without windows.
class StderrMessageBoxes : public MessageBoxes {
public:
  void show(const QString &text, int kind) override;
};

// The boxes in use: standard error unless another sink was installed. Not owned.
MessageBoxes &CurrentMessageBoxes();
void SetMessageBoxes(MessageBoxes *boxes);

void ShowMsg(const QString &text, int kind);
void ShowWarning(const QString &text);
void ShowErrorFmt(const QString &format, const FormatArgs &args);
