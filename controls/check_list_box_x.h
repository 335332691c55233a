#pragma once

#include "controls/caption_label.h"
#include "controls/focus_color.h"

#include <QListWidget>

// The in-house check list: a list of entries with check boxes, a travelling caption and a
// background colour while it holds the focus.
class TCheckListBoxX : public QListWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
  Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE setLabelSpacing)
  Q_PROPERTY(QColor ColorEnter READ ColorEnter WRITE setColorEnter)
  Q_PROPERTY(int ItemIndex READ currentRow WRITE setCurrentRow)

public:
  explicit TCheckListBoxX(QWidget *parent = nullptr);

  HLASATEL_CAPTION_ACCESSORS
  QColor ColorEnter() const { return focusColor_.color(); }
  void setColorEnter(const QColor &color) { focusColor_.setColor(color); }

  // The entries, replacing what the list held; none ticked.
  void setEntries(const QStringList &entries);
  bool Checked(int index) const;
  void setChecked(int index, bool checked);

private:
  CaptionLabel caption_{this};
  FocusColor focusColor_{this};
};
