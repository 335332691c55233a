#pragma once

#include <QString>

// Yes/no questions to the operator, through a replaceable sink as the message boxes are.
class Confirmations {
public:
  virtual ~Confirmations() = default;
  // Asks and returns true for yes.
  virtual bool ask(const QString &text) = 0;
};

// Modal box captioned "Potvrzení" with the buttons "Ano" and "Ne" ("Ne" is the default and
// the answer when the box is closed).
class QtConfirmations : public Confirmations {
public:
  bool ask(const QString &text) override;
};

// The sink in use: Qt boxes unless another was installed. Not owned.
Confirmations &CurrentConfirmations();
void SetConfirmations(Confirmations *confirmations);

bool ConfirmMsg(const QString &text);
