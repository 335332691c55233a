#pragma once

// The counts filter on Linux, by the names the program uses, all Qt Widgets:
//   TfFiltr             the dialog "Filtr" (this file)
//   TFilterObedo        the canteen's filter: its kinds and the counts condition
//   TCheckGroupListBox  a checkable list of one kind, filled by TADOFillerX from a query
//   TPageControlX       the pages of the kinds

#include "filter/filter_obedo.h"

#include <QDialog>

// The dialog "Filtr" of the counts: one filter filling the window, showing the kinds the
// counts condition uses. The caller fills the lists, restores the stored choice, opens it
// without waiting for it (an announcement must not wait behind it) and reads the condition
// and the selection string when it is finished, however it was closed.
class TfFiltr : public QDialog {
  Q_OBJECT
public:
  explicit TfFiltr(QWidget *parent = nullptr);

  TFilterObedo *Fil;
};
