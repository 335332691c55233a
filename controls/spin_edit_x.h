#pragma once

#include "controls/caption_label.h"

#include <QSpinBox>

// The in-house spin edit: a travelling caption over the framework's spin box, with no
// limits of its own (any 32-bit integer).
class TSpinEditX : public QSpinBox {
  Q_OBJECT
  Q_PROPERTY(int Value READ value WRITE setValue)
  Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
  Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE setLabelSpacing)

public:
  explicit TSpinEditX(QWidget *parent = nullptr);

  HLASATEL_CAPTION_ACCESSORS

private:
  CaptionLabel caption_{this};
};
